// The TARGA file the library's reader is handed in place of one it misreads.
#include "image/formats/targa_rewrite.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/targa_file.h"

namespace imbrix::test {
namespace {

using namespace std::string_literals;

// One row of `width` pixels, after an ID field of one byte.
std::string targa(unsigned type, unsigned mapEntries, unsigned entryBits, unsigned width,
                  unsigned bits, const std::string& mapAndPixels) {
  TargaFields fields;
  fields.idLength = 1;
  fields.type = type;
  fields.mapLength = mapEntries;
  fields.mapEntryBits = entryBits;
  fields.width = width;
  fields.height = 1;
  fields.bits = bits;
  return targaFileHeader(fields) + "#" + mapAndPixels;
}

std::optional<std::string> rewritten(const std::string& file, bool decodesPixels = true) {
  const MemorySource source(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
  const std::optional<TargaHeader> header = readTargaHeader(source);
  EXPECT_TRUE(header);
  std::optional<Splice> splice = targaTheReaderTakes(source, *header, decodesPixels);
  if (!splice) return std::nullopt;
  const SplicedSource spliced(source, std::move(*splice));
  std::string bytes(spliced.size(), '\0');
  EXPECT_TRUE(spliced.read(0, bytes.data(), bytes.size()));
  return bytes;
}

TEST(TargaRewrite, MapsTheReaderMisreadsAndDataPastTheLastPixel) {
  const struct {
    const char* what;
    std::string file;
    bool decodesPixels;
    std::optional<std::string> expected;
  } cases[] = {
      {"8-bit entries become 24-bit ones", targa(1, 2, 8, 3, 8, "\x10\x20\x01\x00\x01"s), true,
       targa(1, 2, 24, 3, 8, "\x10\x10\x10\x20\x20\x20\x01\x00\x01"s)},
      {"15-bit entries are read as 16-bit ones", targa(1, 1, 15, 2, 8, "\x1f\x7c\x00\x00"s), true,
       targa(1, 1, 16, 2, 8, "\x1f\x7c\x00\x00"s)},
      {"a run past the last pixel, and a packet after it",
       targa(11, 0, 0, 3, 8, "\x01\x05\x06\x84\x07\x80\x08"s), true,
       targa(11, 0, 0, 3, 8, "\x01\x05\x06\x80\x07"s)},
      {"a raw packet past it, run-length colour-mapped with 8-bit entries",
       targa(9, 1, 8, 2, 8, "\x33\x03\x00\x00\x00\x00"s), true,
       targa(9, 1, 24, 2, 8, "\x33\x33\x33\x01\x00\x00"s)},
      {"a run past the last pixel, for a look at the header only",
       targa(11, 0, 0, 3, 8, "\x01\x05\x06\x84\x07"s), false, std::nullopt},
      {"24-bit entries and data that ends at the last pixel",
       targa(9, 1, 24, 2, 8, "\x01\x02\x03\x81\x00"s), true, std::nullopt},
      {"a colour map on a true-colour image", targa(2, 1, 8, 1, 24, "\x01\x02\x03\x04"s), true,
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(rewritten(c.file, c.decodesPixels), c.expected);
  }
}

}  // namespace
}  // namespace imbrix::test
