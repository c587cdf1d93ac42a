// The TARGA header reader and where the fields it reads put the colour map
// and the pixels, on headers in memory.
#include "image/formats/targa_header.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/targa_file.h"

namespace imbrix::test {
namespace {

std::optional<TargaHeader> headerOf(const std::string& file) {
  return readTargaHeader(
      MemorySource(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()));
}

TEST(TargaHeaderFields, ReadAsStoredAndPlaceTheMapAndPixels) {
  TargaFields fields;
  fields.idLength = 3;
  fields.type = 9;
  fields.mapLength = 300;  // two bytes, low first
  fields.mapEntryBits = 15;
  fields.width = 513;
  fields.height = 2;
  fields.bits = 8;
  fields.descriptor = 0x20;
  const std::optional<TargaHeader> header = headerOf(targaFileHeader(fields));
  ASSERT_TRUE(header.has_value());
  EXPECT_EQ(header->idLength, 3u);
  EXPECT_EQ(header->colourMapType, 1u);
  EXPECT_EQ(header->colourMapLength, 300u);
  EXPECT_EQ(header->width, 513u);
  EXPECT_EQ(header->descriptor, 0x20u);
  EXPECT_TRUE(isRunLength(*header));
  EXPECT_EQ(pixelKind(*header), kTargaColourMapped);
  EXPECT_TRUE(holdsKnownPixels(*header));
  EXPECT_EQ(colourMapOffset(*header), 18u + 3);
  EXPECT_EQ(colourMapBytes(*header), 300u * 2) << "15-bit entries take two bytes";
  EXPECT_EQ(pixelDataOffset(*header), 18u + 3 + 600);
  EXPECT_EQ(pixelCount(*header), 1026u);

  // A declared map length counts for nothing without the map type.
  std::string unmapped = targaFileHeader(fields);
  unmapped[1] = 0;
  EXPECT_EQ(pixelDataOffset(*headerOf(unmapped)), 18u + 3);

  fields.type = 4;
  EXPECT_FALSE(holdsKnownPixels(*headerOf(targaFileHeader(fields))));
  EXPECT_FALSE(headerOf(targaFileHeader(fields).substr(0, 17)).has_value());
}

}  // namespace
}  // namespace imbrix::test
