// The rewrite of a longer info header into the 40-byte one the library
// reads, on small files made byte by byte.
#include "image/formats/bmp_header.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "support/bitmap_images.h"
#include "support/images.h"

namespace imbrix::test {
namespace {

std::optional<std::string> rewritten(const std::string& file) {
  const MemorySource source(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
  std::optional<Splice> splice = withBasicInfoHeader(source);
  if (!splice) return std::nullopt;
  const SplicedSource bitmap(source, std::move(*splice));
  std::string bytes(bitmap.size(), '\0');
  EXPECT_TRUE(bitmap.read(0, bytes.data(), bytes.size()));
  return bytes;
}

TEST(BasicInfoHeader, MasksFollowTheHeaderAndOffsetsMove) {
  const ImagePtr image = makePatternImage(2, 1, 32);
  const BitmapMasks masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
  const std::string v5 = bitfieldsBitmap32(image.get(), 124, masks);
  // The colour masks follow a basic header, which holds no alpha mask.
  const std::string basic = bitfieldsBitmap32(image.get(), 40, masks);
  EXPECT_EQ(rewritten(v5), basic);

  EXPECT_EQ(rewritten(basic), std::nullopt) << "the 40-byte header";
  std::string intoTheHeader = v5;
  putLittleEndian32(reinterpret_cast<std::uint8_t*>(&intoTheHeader[10]), 14 + 123);
  EXPECT_EQ(rewritten(intoTheHeader), std::nullopt);
  EXPECT_EQ(rewritten(v5.substr(0, 14 + 123)), std::nullopt) << "header cut short";
  std::string notABitmap = v5;
  notABitmap[0] = 'X';
  EXPECT_EQ(rewritten(notABitmap), std::nullopt);
}

}  // namespace
}  // namespace imbrix::test
