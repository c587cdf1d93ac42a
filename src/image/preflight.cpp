#include "image/preflight.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace imbrix {

namespace {

class FileBytes {
 public:
  explicit FileBytes(const char* path) : descriptor_(open(path, O_RDONLY | O_CLOEXEC)) {
    struct stat info;
    if (descriptor_ >= 0 && fstat(descriptor_, &info) == 0) size_ = static_cast<uint64_t>(info.st_size);
  }
  ~FileBytes() {
    if (descriptor_ >= 0) close(descriptor_);
  }
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;

  bool opened() const { return descriptor_ >= 0; }
  uint64_t size() const { return size_; }

  bool read(uint64_t offset, void* buffer, size_t length) const {
    return offset + length <= size_ &&
           pread(descriptor_, buffer, length, static_cast<off_t>(offset)) ==
               static_cast<ssize_t>(length);
  }

 private:
  int descriptor_;
  uint64_t size_ = 0;
};

uint32_t bigEndian32(const unsigned char* bytes) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

uint32_t littleEndian32(const unsigned char* bytes) {
  return uint32_t{bytes[3]} << 24 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[1]} << 8 | bytes[0];
}

uint16_t littleEndian16(const unsigned char* bytes) {
  return static_cast<uint16_t>(bytes[1] << 8 | bytes[0]);
}

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// libpng allocates a chunk's declared length before reading it: a chunk
// longer than the rest of the file costs gigabytes and then fails anyway.
bool pngChunksFitTheFile(const FileBytes& file) {
  unsigned char signature[8];
  if (!file.read(0, signature, sizeof signature)) return true;  // not a PNG: the reader says so
  if (std::memcmp(signature, kPngSignature, sizeof signature) != 0) return true;
  uint64_t offset = sizeof signature;
  unsigned char header[8];
  while (file.read(offset, header, sizeof header)) {
    const uint64_t end = offset + 12 + bigEndian32(header);  // length, type, data, CRC
    if (end > file.size()) return false;
    if (std::memcmp(header + 4, "IEND", 4) == 0) break;
    offset = end;
  }
  return true;
}

bool isStoredBitCount(uint16_t bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// The icon reader sizes its buffers from each entry's bitmap header and
// overruns the heap when the width or height is not positive or the bit
// count is not one a bitmap can have. Entries stored as PNG are skipped.
bool iconEntriesAreSound(const FileBytes& file) {
  unsigned char directory[6];
  if (!file.read(0, directory, sizeof directory)) return true;
  const uint16_t kind = littleEndian16(directory + 2);
  // Not an icon or cursor directory at all: the reader refuses it by itself.
  if (littleEndian16(directory) != 0 || (kind != 1 && kind != 2)) return true;
  const uint16_t count = littleEndian16(directory + 4);
  for (uint16_t entry = 0; entry < count; ++entry) {
    unsigned char record[16];
    if (!file.read(6 + 16u * entry, record, sizeof record)) return false;
    const uint32_t offset = littleEndian32(record + 12);
    unsigned char bitmap[16];
    if (!file.read(offset, bitmap, sizeof bitmap)) return false;
    if (std::memcmp(bitmap, kPngSignature, 8) == 0) continue;
    const auto width = static_cast<int32_t>(littleEndian32(bitmap + 4));
    const auto height = static_cast<int32_t>(littleEndian32(bitmap + 8));
    if (width <= 0 || height <= 0 || !isStoredBitCount(littleEndian16(bitmap + 14))) return false;
  }
  return true;
}

// The TARGA reader frees an image whose ID field runs past the end of the
// file and still hands it back as a success.
bool targaIdFieldFitsTheFile(const FileBytes& file) {
  unsigned char idLength = 0;
  if (!file.read(0, &idLength, 1)) return true;
  return 18u + idLength <= file.size();
}

}  // namespace

bool passesPreflight(FREE_IMAGE_FORMAT format, const char* path) {
  const FileBytes file(path);
  if (!file.opened()) return true;  // the library reports an unopenable file itself
  switch (format) {
    case FIF_PNG: return pngChunksFitTheFile(file);
    case FIF_ICO: return iconEntriesAreSound(file);
    case FIF_TARGA: return targaIdFieldFitsTheFile(file);
    default: return true;
  }
}

}  // namespace imbrix
