/*
 * Appends a file's bytes to one string through chained calls, each returning the writer, and str()
 * hands back the result. Multi-byte fields go through put in either byte order.
 */
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace imbrix::test {

// Builds a file's bytes one field at a time, as the formats lay them out.
class ByteWriter {
 public:
  ByteWriter& le16(unsigned value) { return put(value, 2, false); }
  ByteWriter& le32(std::uint32_t value) { return put(value, 4, false); }
  ByteWriter& be16(unsigned value) { return put(value, 2, true); }
  ByteWriter& be32(std::uint32_t value) { return put(value, 4, true); }
  ByteWriter& bytes(std::initializer_list<unsigned> values) {
    // Only the low byte of each value is kept.
    for (unsigned value : values) text_.push_back(static_cast<char>(value));
    return *this;
  }
  ByteWriter& text(const std::string& value) {
    text_ += value;
    return *this;
  }
  ByteWriter& fill(size_t count, unsigned value) {
    text_.append(count, static_cast<char>(value));
    return *this;
  }
  size_t size() const { return text_.size(); }
  const std::string& str() const { return text_; }

 private:
  // Writes the low count bytes of value and drops higher bits: 0x1234 over two bytes gives 12 34
  // big-endian and 34 12 little-endian.
  ByteWriter& put(std::uint32_t value, int count, bool bigEndian) {
    for (int i = 0; i < count; ++i) {
      const int shift = 8 * (bigEndian ? count - 1 - i : i);
      text_.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
    return *this;
  }
  std::string text_;
};

}  // namespace imbrix::test
