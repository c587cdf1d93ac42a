// The walk of a run-length TARGA's packets that the pre-load check, the cut
// of data past the last pixel and the grey-and-alpha decoding share.
#include "image/formats/targa_rle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/targa_file.h"

namespace imbrix::test {
namespace {

// A run-length grey TARGA of `width` x `height` at `bits`, then `data`.
std::string rleTarga(unsigned width, unsigned height, unsigned bits, const std::string& data) {
  // Type 11 is run-length grey, and each pixel takes bits / 8 bytes in the packets after the
  // header: 16 bits take two.
  TargaFields fields;
  fields.type = 11;
  fields.width = width;
  fields.height = height;
  fields.bits = bits;
  return targaFileHeader(fields) + data;
}

// taken counts only the pixels the image still needs, and bytes counts a packet's pixel bytes
// without its count byte. covered tells whether the packets reached the last pixel.
struct Walked {
  std::vector<unsigned> taken;  // pixels each packet gives the image
  std::vector<std::uint64_t> bytes;
  bool covered;
};

// next() stops at the image's last pixel or at a packet the file cannot hold, so covered is read
// once the loop ends.
Walked walk(const std::string& file) {
  const MemorySource source(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
  const std::optional<TargaHeader> header = readTargaHeader(source);
  EXPECT_TRUE(header);
  TargaPackets packets(source, *header);
  Walked walked;
  while (const std::optional<TargaPacket> packet = packets.next()) {
    walked.taken.push_back(packets.pixelsTaken(*packet));
    walked.bytes.push_back(packets.bytesTaken(*packet));
  }
  walked.covered = packets.covered();
  return walked;
}

// A count byte with its top bit set is a run of (low seven bits + 1) copies of one pixel;
// otherwise it is that many raw pixels. In "a run past the last pixel", 0x89 is a run of ten but
// the image needs two, so it takes 2 pixels and 2 bytes. A raw packet the file cuts short is not
// yielded, as in the 24-bit case, whose four raw pixels need 12 bytes.
TEST(TargaPackets, FollowedToTheImagesLastPixelAndNoFurther) {
  const struct {
    const char* what;
    std::string file;
    std::vector<unsigned> taken;
    std::vector<std::uint64_t> bytes;
    bool covered;
  } cases[] = {
      {"a raw and a run packet, exactly",
       rleTarga(2, 2, 8, "\x01\x0a\x0b\x81\x0c"),
       {2, 2},
       {2, 1},
       true},
      {"packets across rows", rleTarga(3, 2, 8, "\x83\x0a\x01\x0b\x0c"), {4, 2}, {1, 2}, true},
      {"a run past the last pixel",
       rleTarga(2, 2, 16, "\x01\x0a\x0a\x0b\x0b\x89\x0c\x0c"),
       {2, 2},
       {4, 2},
       true},
      {"a raw packet past it, the file ending at that pixel",
       rleTarga(2, 1, 8, "\x05\x0a\x0b"),
       {2},
       {2},
       true},
      {"packets after the last one left alone", rleTarga(1, 1, 8, "\x80\x0a\x05"), {1}, {1}, true},
      {"the file ending inside a raw packet",
       rleTarga(2, 2, 24, "\x03\x0a\x0b\x0c\x0d"),
       {},
       {},
       false},
      {"the file ending before a count byte", rleTarga(2, 2, 8, "\x81\x0a"), {2}, {1}, false},
      {"the file ending before a run's pixel", rleTarga(2, 2, 8, "\x81\x0a\x81"), {2}, {1}, false},
      {"no pixels at all", rleTarga(0, 5, 8, ""), {}, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Walked walked = walk(c.file);
    EXPECT_EQ(walked.taken, c.taken);
    EXPECT_EQ(walked.bytes, c.bytes);
    EXPECT_EQ(walked.covered, c.covered);
  }
}

}  // namespace
}  // namespace imbrix::test
