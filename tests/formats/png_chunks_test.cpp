// The search for a PNG's compressed ICC profile and its EXIF, on streams in
// memory laid out chunk by chunk (the CRCs are not looked at, and left zero).
#include "image/formats/png_chunks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace imbrix::test {
namespace {

// Lays a chunk out as a PNG stores it: the data's length as four bytes, most significant first,
// then the type, the data and four zero bytes for the CRC. For example, chunk("IDAT", "x") is 4 +
// 4 + 1 + 4 = 13 bytes.
std::string chunk(const std::string& type, const std::string& data) {
  std::string bytes;
  const auto length = static_cast<std::uint32_t>(data.size());
  for (const int shift : {24, 16, 8, 0}) bytes += static_cast<char>((length >> shift) & 0xFF);
  return bytes + type + data + std::string(4, '\0');
}

const std::string kSignature("\x89PNG\r\n\x1a\n", 8);
// Thirteen data bytes make this header chunk 25 bytes long, and only its length matters to the
// offsets below.
const std::string kHeader = chunk("IHDR", std::string(13, '\1'));
// A profile named "sRGB", compression method 0, then its stream.
const std::string kProfile = std::string("sRGB\0\0", 6) + "zlib";

TEST(PngProfile, FoundBeforeTheImageDataWithItsNameAndMethodPassed) {
  // 8 signature bytes, 25 header bytes, the iCCP chunk's length and type (8), then the name
  // "sRGB", its terminator and the method byte (6) give 47, where the four-byte stream "zlib"
  // begins.
  const std::uint64_t profileAt = kSignature.size() + kHeader.size() + 8 + 6;
  const struct {
    const char* what;
    std::string png;
    std::optional<ByteRange> found;
  } cases[] = {
      {"after the header", kSignature + kHeader + chunk("iCCP", kProfile) + chunk("IDAT", "x"),
       ByteRange{profileAt, 4}},
      {"after the image data", kSignature + kHeader + chunk("IDAT", "x") + chunk("iCCP", kProfile),
       std::nullopt},
      {"none", kSignature + kHeader + chunk("IDAT", "x") + chunk("IEND", ""), std::nullopt},
      {"a name without its end", kSignature + kHeader + chunk("iCCP", std::string(90, 'n')),
       std::nullopt},
      {"an empty name", kSignature + kHeader + chunk("iCCP", std::string("\0\0zlib", 6)),
       std::nullopt},
      {"another compression method",
       kSignature + kHeader + chunk("iCCP", std::string("sRGB\0\1zlib", 10)), std::nullopt},
      {"the chunk runs past the end",
       (kSignature + kHeader + chunk("iCCP", kProfile)).substr(0, profileAt + 2), std::nullopt},
      {"no PNG", std::string(8, 'x') + kHeader + chunk("iCCP", kProfile), std::nullopt},
  };
  // An iCCP chunk after IDAT is not taken. The cut case ends two bytes into the stream, so the
  // chunk's declared length runs past the file.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const MemorySource source(reinterpret_cast<const std::uint8_t*>(c.png.data()), c.png.size());
    const std::optional<ByteRange> found = compressedPngProfile(source);
    // Presence is asserted first, so the fields of an empty result are never read.
    ASSERT_EQ(found.has_value(), c.found.has_value());
    if (found) {
      EXPECT_EQ(found->at, c.found->at);
      EXPECT_EQ(found->size, c.found->size);
    }
  }
}

TEST(PngExif, FoundBeforeTheImageDataWhereItStartsAsATiff) {
  // The eXIf data starts right after its own length and type, and the found range spans all eight
  // data bytes, a TIFF header whose byte order is "MM" or "II".
  const std::uint64_t exifAt = kSignature.size() + kHeader.size() + 8;
  const std::string big("MM\0*\0\0\0\x08", 8);
  const std::string little("II*\0\x08\0\0\0", 8);
  const struct {
    const char* what;
    std::string png;
    std::optional<ByteRange> found;
  } cases[] = {
      {"big-endian, after the header", kSignature + kHeader + chunk("eXIf", big) + chunk("IDAT", "x"),
       ByteRange{exifAt, 8}},
      {"little-endian, after another chunk",
       kSignature + kHeader + chunk("gAMA", "abcd") + chunk("eXIf", little), ByteRange{exifAt + 16, 8}},
      {"after the image data", kSignature + kHeader + chunk("IDAT", "x") + chunk("eXIf", big),
       std::nullopt},
      {"no TIFF byte order", kSignature + kHeader + chunk("eXIf", "Exif\0\0MM\0*"), std::nullopt},
      {"shorter than a byte order mark", kSignature + kHeader + chunk("eXIf", "MM"), std::nullopt},
  };
  // In the second case the four-byte gAMA chunk takes 8 + 4 + 4 = 16 bytes before eXIf, hence
  // exifAt + 16.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const MemorySource source(reinterpret_cast<const std::uint8_t*>(c.png.data()), c.png.size());
    const std::optional<ByteRange> found = pngExif(source);
    ASSERT_EQ(found.has_value(), c.found.has_value());
    if (found) {
      EXPECT_EQ(found->at, c.found->at);
      EXPECT_EQ(found->size, c.found->size);
    }
  }
}

}  // namespace
}  // namespace imbrix::test
