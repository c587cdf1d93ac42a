#include "image/tiff_directories.h"

#include <cstdint>
#include <set>

#include "image/byte_source.h"

namespace imbrix {

namespace {

constexpr std::uint16_t kCompression = 259;
constexpr std::uint16_t kSamplesPerPixel = 277;
constexpr std::uint16_t kShort = 3;

// CCITT modified Huffman, Group 3, Group 4, and modified Huffman with word
// alignment.
bool isFaxCoding(std::uint16_t compression) {
  return compression == 2 || compression == 3 || compression == 4 || compression == 32771;
}

// Reads the unsigned integers of either byte order and either TIFF variant.
class TiffLayout {
 public:
  bool readHeader(const FileSource& file, std::uint64_t& firstDirectory) {
    unsigned char header[16];
    if (!file.read(0, header, 8)) return false;
    if (header[0] == 'I' && header[1] == 'I') {
      bigEndian_ = false;
    } else if (header[0] == 'M' && header[1] == 'M') {
      bigEndian_ = true;
    } else {
      return false;
    }
    const std::uint16_t version = unsigned16(header + 2);
    if (version == 42) {
      firstDirectory = unsigned32(header + 4);
      return true;
    }
    // BigTIFF: 8-byte offsets, a reserved zero, then the first offset.
    if (version != 43 || !file.read(0, header, 16) || unsigned16(header + 4) != 8 ||
        unsigned16(header + 6) != 0) {
      return false;
    }
    big_ = true;
    firstDirectory = unsigned64(header + 8);
    return true;
  }

  std::size_t countBytes() const { return big_ ? 8 : 2; }
  std::size_t entryBytes() const { return big_ ? 20 : 12; }
  std::size_t linkBytes() const { return big_ ? 8 : 4; }

  std::uint64_t count(const unsigned char* bytes) const {
    return big_ ? unsigned64(bytes) : unsigned16(bytes);
  }
  std::uint64_t link(const unsigned char* bytes) const {
    return big_ ? unsigned64(bytes) : unsigned32(bytes);
  }
  std::uint16_t tag(const unsigned char* entry) const { return unsigned16(entry); }
  // The value of a one-SHORT entry, stored at the start of its value field;
  // 0 for an entry of any other kind.
  std::uint16_t shortValue(const unsigned char* entry) const {
    const std::uint64_t count = big_ ? unsigned64(entry + 4) : unsigned32(entry + 4);
    if (unsigned16(entry + 2) != kShort || count != 1) return 0;
    return unsigned16(entry + (big_ ? 12 : 8));
  }

 private:
  std::uint64_t unsignedOf(const unsigned char* bytes, int length) const {
    std::uint64_t value = 0;
    for (int i = 0; i < length; ++i) value = value << 8 | bytes[bigEndian_ ? i : length - 1 - i];
    return value;
  }
  std::uint64_t unsigned64(const unsigned char* bytes) const { return unsignedOf(bytes, 8); }
  std::uint32_t unsigned32(const unsigned char* bytes) const {
    return static_cast<std::uint32_t>(unsignedOf(bytes, 4));
  }
  std::uint16_t unsigned16(const unsigned char* bytes) const {
    return static_cast<std::uint16_t>(unsignedOf(bytes, 2));
  }

  bool bigEndian_ = false;
  bool big_ = false;
};

}  // namespace

TiffDirectories::TiffDirectories(FREE_IMAGE_FORMAT format, const char* path, std::size_t upTo) {
  if (format != FIF_TIFF || upTo == 0) return;
  const FileSource file(path);
  TiffLayout layout;
  std::uint64_t offset = 0;
  if (!file.opened() || !layout.readHeader(file, offset)) return;

  std::set<std::uint64_t> visited;
  std::vector<unsigned char> directory;
  while (offset != 0 && visited.insert(offset).second) {
    unsigned char countField[8];
    if (!file.read(offset, countField, layout.countBytes())) return;
    const std::uint64_t entries = layout.count(countField);
    // Entries and the link after them, all of which must lie in the file.
    const std::uint64_t rest = file.size() - offset;
    if (entries > rest / layout.entryBytes()) return;
    directory.resize(static_cast<std::size_t>(entries) * layout.entryBytes() + layout.linkBytes());
    if (!file.read(offset + layout.countBytes(), directory.data(), directory.size())) return;

    Directory read;
    for (std::uint64_t entry = 0; entry < entries; ++entry) {
      const unsigned char* field = &directory[entry * layout.entryBytes()];
      const std::uint16_t tag = layout.tag(field);
      if (tag == kSamplesPerPixel) read.declaresSamplesPerPixel = true;
      if (tag == kCompression) read.faxCoded = isFaxCoding(layout.shortValue(field));
    }
    directories_.push_back(read);
    if (directories_.size() == upTo) return;
    offset = layout.link(&directory[directory.size() - layout.linkBytes()]);
  }
}

bool TiffDirectories::faxCoded(std::size_t pageNumber) const {
  return pageNumber < count() && directories_[pageNumber].faxCoded;
}

void TiffDirectories::dropUndeclaredTransparency(FIBITMAP* page, std::size_t pageNumber) const {
  if (pageNumber >= count() || directories_[pageNumber].declaresSamplesPerPixel) return;
  if (FreeImage_GetBPP(page) == 8 && FreeImage_GetTransparencyCount(page) > 0) {
    FreeImage_SetTransparencyTable(page, nullptr, 0);
  }
}

}  // namespace imbrix
