// The header, ID field and colour map that the library's reader is handed in
// place of those it misreads.
#include "image/formats/targa_rewrite.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/targa_file.h"

namespace imbrix::test {
namespace {

using namespace std::string_literals;

// One row of `width` pixels, after an ID field of one byte.
std::string targaStart(unsigned type, unsigned mapEntries, unsigned entryBits, unsigned width,
                       unsigned bits, const std::string& map) {
  // The 18-byte header is followed by the one-byte ID "#", so the colour map starts at byte 19;
  // callers append the pixels after it.
  TargaFields fields;
  fields.idLength = 1;
  fields.type = type;
  fields.mapLength = mapEntries;
  fields.mapEntryBits = entryBits;
  fields.width = width;
  fields.height = 1;
  fields.bits = bits;
  return targaFileHeader(fields) + "#" + map;
}

// The splice holds only the file's start, since each expected value below is a targaStart with no
// pixels. nullopt comes back only where no splice is made.
std::optional<std::string> startTaken(const std::string& file) {
  const MemorySource source(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
  const std::optional<TargaHeader> header = readTargaHeader(source);
  EXPECT_TRUE(header);
  std::optional<Splice> splice = targaStartTheReaderTakes(source, *header);
  if (!splice) return std::nullopt;
  const SplicedSource spliced(source, std::move(*splice));
  std::string bytes(spliced.size(), '\0');
  EXPECT_TRUE(spliced.read(0, bytes.data(), bytes.size()));
  return bytes;
}

// Entries of 8 bits become 24-bit ones by repeating each byte three times ("\x10\x20" becomes
// "\x10\x10\x10\x20\x20\x20"), and the run-length types 9, 10 and 11 become 1, 2 and 3. The last
// case declares four one-byte entries but holds one, so no splice is made.
TEST(TargaRewrite, MapsTheReaderMisreadsAndRunLengthTypesAsUncompressed) {
  const struct {
    const char* what;
    std::string file;
    std::optional<std::string> expected;
  } cases[] = {
      {"8-bit entries become 24-bit ones", targaStart(1, 2, 8, 3, 8, "\x10\x20"s) + "\x01\x00\x01"s,
       targaStart(1, 2, 24, 3, 8, "\x10\x10\x10\x20\x20\x20"s)},
      {"15-bit entries are read as 16-bit ones",
       targaStart(1, 1, 15, 2, 8, "\x1f\x7c"s) + "\x00\x00"s, targaStart(1, 1, 16, 2, 8, "\x1f\x7c"s)},
      {"run-length colour-mapped with 8-bit entries",
       targaStart(9, 1, 8, 2, 8, "\x33"s) + "\x81\x00"s, targaStart(1, 1, 24, 2, 8, "\x33\x33\x33"s)},
      {"run-length true colour", targaStart(10, 0, 0, 2, 24, "") + "\x81\x01\x02\x03"s,
       targaStart(2, 0, 0, 2, 24, "")},
      {"run-length grey", targaStart(11, 0, 0, 2, 8, "") + "\x81\x01"s, targaStart(3, 0, 0, 2, 8, "")},
      {"24-bit entries as they stand", targaStart(1, 1, 24, 2, 8, "\x01\x02\x03"s) + "\x00\x00"s,
       targaStart(1, 1, 24, 2, 8, "\x01\x02\x03"s)},
      {"a colour map on a true-colour image", targaStart(2, 1, 8, 1, 24, "\x01"s) + "\x02\x03\x04"s,
       targaStart(2, 1, 8, 1, 24, "\x01"s)},
      {"a kind of pixels the reader does not take", targaStart(12, 0, 0, 1, 8, "") + "\x80\x01"s,
       targaStart(12, 0, 0, 1, 8, "")},
      {"a colour map past the end of the file", targaStart(1, 4, 8, 1, 8, "\x01"s), std::nullopt},
  };
  // Cases with nothing to change still expect their start back as it stands; type 12 and a map on
  // a true-colour image are among them.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(startTaken(c.file), c.expected);
  }
}

}  // namespace
}  // namespace imbrix::test
