/*
 * Bounded reads over an open file and over memory. Each read checks its range with contains()
 * first, so a request past the end fails whole rather than coming back short. The descriptor
 * reader keeps one block of up to 64 KiB, starting where the read that missed it started, and
 * serves later small reads from it. Larger reads go straight to pread, looped until done.
 */
#include "image/formats/byte_source.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace imbrix {

bool ByteSource::readInto(std::uint64_t offset, std::uint64_t length, Bytes& bytes) const {
  if (!contains(offset, length)) return false;
  bytes.resize(static_cast<std::size_t>(length));
  return read(offset, bytes.data(), bytes.size());
}

DescriptorSource::DescriptorSource(int descriptor) : descriptor_(descriptor) {
  struct stat info;
  if (descriptor_ >= 0 && fstat(descriptor_, &info) == 0 && S_ISREG(info.st_mode)) {
    size_ = static_cast<std::uint64_t>(info.st_size);
  }
}

bool DescriptorSource::read(std::uint64_t offset, void* buffer, std::size_t length) const {
  constexpr std::size_t kBlockSize = 1 << 16;
  if (!contains(offset, length)) return false;
  if (length > kBlockSize) return readDirectly(offset, buffer, length);
  if (offset < blockOffset_ || offset + length > blockOffset_ + block_.size()) {
    // The block is cut at the end of the file: a read of 10 bytes at offset 99990 of a 100000-byte
    // file loads just those 10.
    block_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kBlockSize, size_ - offset)));
    blockOffset_ = offset;
    if (!readDirectly(offset, block_.data(), block_.size())) {
      block_.clear();
      return false;
    }
  }
  if (length > 0) std::memcpy(buffer, &block_[offset - blockOffset_], length);
  return true;
}

bool DescriptorSource::readDirectly(std::uint64_t offset, void* buffer, std::size_t length) const {
  auto* into = static_cast<char*>(buffer);
  while (length > 0) {
    const ssize_t got = pread(descriptor_, into, length, static_cast<off_t>(offset));
    if (got <= 0) return false;
    into += got;
    offset += static_cast<std::uint64_t>(got);
    length -= static_cast<std::size_t>(got);
  }
  return true;
}

bool MemorySource::read(std::uint64_t offset, void* buffer, std::size_t length) const {
  if (!contains(offset, length)) return false;
  if (length > 0) std::memcpy(buffer, data_ + offset, length);
  return true;
}

}  // namespace imbrix
