// A run-length TARGA read as the uncompressed TARGA of its pixels, decoded
// as they are read.
#include "image/formats/targa_uncompressed.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "image/formats/targa_rewrite.h"
#include "support/targa_file.h"

namespace imbrix::test {
namespace {

using namespace std::string_literals;

TargaFields runLength(unsigned type, unsigned width, unsigned height, unsigned bits) {
  TargaFields fields;
  fields.type = type;
  fields.width = width;
  fields.height = height;
  fields.bits = bits;
  return fields;
}

MemorySource sourceOf(const std::string& file) {
  return MemorySource(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
}

// The whole stream, read in pieces of `step` bytes from the first on.
std::optional<std::string> readInSteps(const ByteSource& stream, std::size_t step) {
  // Reads fixed pieces from offset 0, the last one shorter: 22 bytes in steps of 7 are read at 0,
  // 7, 14 and 21, the last piece one byte. Any failed read gives nullopt.
  std::string bytes(stream.size(), '\0');
  for (std::size_t at = 0; at < bytes.size(); at += step) {
    const std::size_t length = std::min(step, bytes.size() - at);
    if (!stream.read(at, &bytes[at], length)) return std::nullopt;
  }
  return bytes;
}

// The splice from targaStartTheReaderTakes becomes the start of the uncompressed stream. A failed
// read gives a text that no expected file equals, so the case fails on the comparison.
std::string decodedInSteps(const std::string& file, std::size_t step) {
  const MemorySource source = sourceOf(file);
  const std::optional<TargaHeader> header = readTargaHeader(source);
  EXPECT_TRUE(header);
  std::optional<Splice> start = targaStartTheReaderTakes(source, *header);
  EXPECT_TRUE(start);
  const UncompressedTarga stream(source, *header, std::move(*start));
  return readInSteps(stream, step).value_or("(a read failed)");
}

TEST(UncompressedTarga, PacketsDecodedIntoTheUncompressedFile) {
  const struct {
    const char* what;
    TargaFields fields;
    std::string packets;
    std::string pixels;  // after the header, whose image type becomes the uncompressed one
  } cases[] = {
      {"grey, a raw and a run packet", runLength(11, 2, 2, 8), "\x01\x0a\x0b\x81\x0c"s,
       "\x0a\x0b\x0c\x0c"s},
      // The library's own decoder took a run of 7 and a run of 2 here.
      {"16 bits, the two runs of a file shorter than a pixel a row", runLength(10, 1, 8, 16),
       "\x86\x41\x81\x80\x41\x41\x00\x00"s, "\x41\x81\x41\x81\x41\x81\x41\x81\x41\x81\x41\x81\x41\x81\x41\x41"s},
      {"grey, one run for more pixels than the image has", runLength(11, 1, 4, 8), "\x87\x41"s,
       "\x41\x41\x41\x41"s},
      {"24 bits, a raw packet across rows, then a run past the last pixel",
       runLength(10, 2, 2, 24), "\x02\x01\x02\x03\x04\x05\x06\x07\x08\x09\x83\x0a\x0b\x0c\x80\xff\xff\xff"s,
       "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c"s},
      {"32 bits, a raw packet past the last pixel", runLength(10, 1, 1, 32),
       "\x01\x01\x02\x03\x04\x05\x06\x07\x08"s, "\x01\x02\x03\x04"s},
  };
  // Clearing the bit worth 8 turns the run-length types into the uncompressed ones (11 to 3, 10 to
  // 2), as in the expected header. Steps of 1, 3 and 7 bytes cut through pixels and packets, and
  // the last step reads the whole file at once.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TargaFields uncompressed = c.fields;
    uncompressed.type = c.fields.type & ~8u;
    const std::string expected = targaFileHeader(uncompressed) + c.pixels;
    const std::string file = targaFileHeader(c.fields) + c.packets;
    for (const std::size_t step : {std::size_t{1}, std::size_t{3}, std::size_t{7}, expected.size()}) {
      SCOPED_TRACE(step);
      EXPECT_EQ(decodedInSteps(file, step), expected);
    }
  }
}

// Six 24-bit pixels make 18 bytes: a run of two of 01 02 03, a raw 04 05 06, a run of three of 07
// 08 09, then a run of one past the last pixel. Reading at 16, 4, 11 and 0 goes backwards and
// skips bytes, yet each two-byte read must match the pixels decoded in order; the read at 11 spans
// two pixels.
TEST(UncompressedTarga, ReadsBackwardsAndSkippedBytesDecodeAsInOrder) {
  const std::string file = targaFileHeader(runLength(10, 3, 2, 24)) +
                           "\x81\x01\x02\x03\x00\x04\x05\x06\x82\x07\x08\x09\x80\x0a\x0b\x0c"s;
  const MemorySource source = sourceOf(file);
  const TargaHeader header = *readTargaHeader(source);
  const UncompressedTarga stream(source, header, *targaStartTheReaderTakes(source, header));
  const std::string pixels = "\x01\x02\x03\x01\x02\x03\x04\x05\x06\x07\x08\x09\x07\x08\x09\x07\x08\x09"s;
  // The stream's size is the uncompressed file's, the header plus 18 pixel bytes, not the size of
  // the packets.
  ASSERT_EQ(stream.size(), kTargaHeaderSize + pixels.size());
  for (const std::size_t at : {std::size_t{16}, std::size_t{4}, std::size_t{11}, std::size_t{0}}) {
    SCOPED_TRACE(at);
    std::string got(2, '\0');
    ASSERT_TRUE(stream.read(kTargaHeaderSize + at, got.data(), got.size()));
    EXPECT_EQ(got, pixels.substr(at, 2));
  }
  char past;
  EXPECT_FALSE(stream.read(stream.size(), &past, 1));
}

TEST(UncompressedTarga, PixelsThePacketsDoNotReachCannotBeRead) {
  // Four pixels declared, two coded before the file ends inside a packet.
  const std::string file = targaFileHeader(runLength(11, 2, 2, 8)) + "\x81\x0a\x01\x0b"s;
  // The run 0x81 gives two pixels of 0x0a. The raw packet 0x01 needs two bytes but has one, so the
  // first two pixels read and the last two fail.
  const MemorySource source = sourceOf(file);
  const TargaHeader header = *readTargaHeader(source);
  const UncompressedTarga stream(source, header, *targaStartTheReaderTakes(source, header));
  std::string got(2, '\0');
  EXPECT_TRUE(stream.read(kTargaHeaderSize, got.data(), got.size()));
  EXPECT_EQ(got, "\x0a\x0a"s);
  EXPECT_FALSE(stream.read(kTargaHeaderSize + 2, got.data(), got.size()));
}

}  // namespace
}  // namespace imbrix::test
