#pragma once

#include <cstddef>
#include <cstdint>

namespace imbrix {

// A file opened for reading its bytes at given offsets, for the checks made
// before the library reads it. Every read is bounded by the file's size.
class FileBytes {
 public:
  explicit FileBytes(const char* path);
  ~FileBytes();
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;

  bool opened() const { return descriptor_ >= 0; }
  std::uint64_t size() const { return size_; }

  // False, with nothing promised about `buffer`, unless all `length` bytes
  // at `offset` lie within the file and were read.
  bool read(std::uint64_t offset, void* buffer, std::size_t length) const;

 private:
  int descriptor_;
  std::uint64_t size_ = 0;
};

inline std::uint16_t littleEndian16(const unsigned char* bytes) {
  return static_cast<std::uint16_t>(bytes[1] << 8 | bytes[0]);
}

inline std::uint32_t littleEndian32(const unsigned char* bytes) {
  return std::uint32_t{bytes[3]} << 24 | std::uint32_t{bytes[2]} << 16 |
         std::uint32_t{bytes[1]} << 8 | bytes[0];
}

inline std::uint32_t bigEndian32(const unsigned char* bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
         std::uint32_t{bytes[2]} << 8 | bytes[3];
}

}  // namespace imbrix
