// The reorder of bitfields pixels into the byte order the library reads,
// on a bitmap in memory.
#include "image/formats/bmp_masks.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/bitmap_images.h"
#include "support/images.h"

namespace imbrix::test {
namespace {

constexpr BitmapMasks kRedFirst = {0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF};

// The reader may ask for any range; pixels it cuts through come out as they
// do in a whole read.
TEST(ReorderedPixels, EveryRangeReadsAsTheWholeDoes) {
  ImagePtr source = makePatternImage(3, 2, 32);
  const std::string stored = bitfieldsBitmap32(source.get(), 40, kRedFirst);
  const MemorySource file(reinterpret_cast<const std::uint8_t*>(stored.data()), stored.size());
  const std::optional<BitmapHeader> header = readBitmapHeader(file);
  ASSERT_TRUE(header);
  const MaskedPixels masked = readMaskedPixels(file, *header);
  ASSERT_EQ(masked.reading, MaskedPixels::reordered);
  const ReorderedPixelsSource reordered(file, *header, masked.order);

  std::string whole(stored.size(), '\0');
  ASSERT_TRUE(reordered.read(0, whole.data(), whole.size()));
  const std::size_t pixelsAt = 14 + 40 + 12;
  EXPECT_EQ(whole.substr(0, pixelsAt), stored.substr(0, pixelsAt));
  // As the library stores them, made opaque: the masks hold no alpha.
  ImagePtr opaque = withEveryAlpha(makePatternImage(3, 2, 32), 255);
  EXPECT_EQ(whole.substr(pixelsAt), bitmap32(opaque.get()).substr(14 + 40));

  for (std::size_t offset = 0; offset < whole.size(); ++offset) {
    for (std::size_t length = 1; offset + length <= whole.size(); ++length) {
      std::string part(length, '\0');
      ASSERT_TRUE(reordered.read(offset, part.data(), length));
      ASSERT_EQ(part, whole.substr(offset, length)) << offset << " " << length;
    }
  }
  char past = 0;
  EXPECT_FALSE(reordered.read(whole.size(), &past, 1));
}

}  // namespace
}  // namespace imbrix::test
