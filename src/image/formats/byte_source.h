#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace imbrix {

using Bytes = std::vector<std::uint8_t>;

// Where a range of bytes lies in a source.
struct ByteRange {
  std::uint64_t at;
  std::uint64_t size;
};

// Bytes that a container reader (or a check made before the library reads a
// file) may only ask for within bounds: every read names its offset and
// length and fails, rather than reading short, when the range runs past the
// end.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t size() const = 0;
  virtual bool read(std::uint64_t offset, void* buffer, std::size_t length) const = 0;

  bool contains(std::uint64_t offset, std::uint64_t length) const {
    return offset <= size() && length <= size() - offset;
  }
  // The bytes of the range, or false when it is not inside the source.
  bool readInto(std::uint64_t offset, std::uint64_t length, Bytes& bytes) const;
};

// The bytes of a file already open, read where they lie; the descriptor stays
// the caller's. size() is 0 when it is no regular file. Small reads are
// served from one block read ahead, as a directory chain is mostly followed
// forwards in small steps.
class DescriptorSource : public ByteSource {
 public:
  explicit DescriptorSource(int descriptor);
  // Of a file whose size the caller has already taken: reads stop there
  // whatever the file grows to.
  DescriptorSource(int descriptor, std::uint64_t size) : descriptor_(descriptor), size_(size) {}

  std::uint64_t size() const override { return size_; }
  bool read(std::uint64_t offset, void* buffer, std::size_t length) const override;

 private:
  bool readDirectly(std::uint64_t offset, void* buffer, std::size_t length) const;

  int descriptor_;
  std::uint64_t size_ = 0;
  mutable Bytes block_;
  mutable std::uint64_t blockOffset_ = 0;
};

// Bytes held in memory; they must outlive the source.
class MemorySource : public ByteSource {
 public:
  MemorySource(const std::uint8_t* data, std::uint64_t size) : data_(data), size_(size) {}
  std::uint64_t size() const override { return size_; }
  bool read(std::uint64_t offset, void* buffer, std::size_t length) const override;

 private:
  const std::uint8_t* data_;
  std::uint64_t size_;
};

// Numbers as the containers store them, read from their bytes and written
// into them.
inline std::uint16_t littleEndian16(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[1] << 8 | bytes[0]);
}

inline std::uint32_t littleEndian32(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[3]} << 24 | std::uint32_t{bytes[2]} << 16 |
         std::uint32_t{bytes[1]} << 8 | bytes[0];
}

inline void putLittleEndian16(std::uint8_t* bytes, std::uint16_t value) {
  bytes[0] = static_cast<std::uint8_t>(value);
  bytes[1] = static_cast<std::uint8_t>(value >> 8);
}

inline void putLittleEndian32(std::uint8_t* bytes, std::uint32_t value) {
  putLittleEndian16(bytes, static_cast<std::uint16_t>(value));
  putLittleEndian16(bytes + 2, static_cast<std::uint16_t>(value >> 16));
}

inline std::uint32_t bigEndian32(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
         std::uint32_t{bytes[2]} << 8 | bytes[3];
}

}  // namespace imbrix
