/*
 * Reads a TARGA 2.0 footer and, through its extension offset, the postage stamp's offset from the
 * extension area.
 */
#include "image/formats/targa_footer.h"

#include <cstring>

namespace imbrix {

namespace {

constexpr char kSignature[] = "TRUEVISION-XFILE.";  // with its 0 byte, 18 bytes
constexpr std::uint64_t kStampOffsetAt = 486;

}  // namespace

std::optional<std::uint32_t> readTargaExtensionOffset(const ByteSource& file) {
  if (file.size() < kTargaFooterSize) return std::nullopt;
  std::uint8_t footer[kTargaFooterSize];
  if (!file.read(file.size() - kTargaFooterSize, footer, sizeof footer)) return std::nullopt;
  // The signature with its zero byte fills the footer from byte 8 on; the extension offset is its
  // first four bytes.
  if (std::memcmp(footer + 8, kSignature, sizeof kSignature) != 0) return std::nullopt;
  return littleEndian32(footer);
}

std::optional<std::uint32_t> readTargaStampOffset(const ByteSource& file,
                                                  std::uint32_t extensionOffset) {
  std::uint8_t offset[4];
  // The whole 495-byte area must fit in the file, not just the four bytes at 486.
  if (!file.contains(extensionOffset, kTargaExtensionAreaSize) ||
      !file.read(extensionOffset + kStampOffsetAt, offset, sizeof offset)) {
    return std::nullopt;
  }
  return littleEndian32(offset);
}

}  // namespace imbrix
