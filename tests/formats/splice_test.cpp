// A file made of another's byte ranges and bytes of its own, read without
// being written.
#include "image/formats/splice.h"

#include <gtest/gtest.h>

#include <string>

namespace imbrix::test {
namespace {

const std::string kSource = "0123456789";

MemorySource sourceOf(const std::string& bytes) {
  return MemorySource(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

std::string wholeOf(const SplicedSource& spliced) {
  std::string bytes(spliced.size(), '\0');
  EXPECT_TRUE(spliced.read(0, bytes.data(), bytes.size()));
  return bytes;
}

TEST(SplicedSource, EveryRangeReadsAsTheWholeDoes) {
  const MemorySource source = sourceOf(kSource);
  const SplicedSource spliced(
      source, {sourceRange(7, 3), ownBytes({'a', 'b'}), sourceRange(0, 2), ownBytes({'c'})});
  ASSERT_EQ(spliced.size(), 8u);
  const std::string whole = wholeOf(spliced);
  EXPECT_EQ(whole, "789ab01c");
  for (std::size_t offset = 0; offset < whole.size(); ++offset) {
    for (std::size_t length = 1; offset + length <= whole.size(); ++length) {
      std::string part(length, '\0');
      ASSERT_TRUE(spliced.read(offset, part.data(), length));
      EXPECT_EQ(part, whole.substr(offset, length)) << offset << " " << length;
    }
  }
  char past = 0;
  EXPECT_FALSE(spliced.read(whole.size(), &past, 1));
  std::string across(2, '\0');
  EXPECT_FALSE(spliced.read(whole.size() - 1, across.data(), 2));

  // A range past the source's end fails the reads that reach into it.
  const SplicedSource beyond(source, {sourceRange(8, 4)});
  EXPECT_TRUE(beyond.read(0, across.data(), 2));
  EXPECT_FALSE(beyond.read(1, across.data(), 2));
}

TEST(SplicedSource, ReplacedByteSplitsTheRangeThatHoldsIt) {
  const MemorySource source = sourceOf(kSource);
  Splice splice = {ownBytes({'a'}), sourceRange(2, 5)};
  replaceSourceByte(splice, 4, 'x');
  EXPECT_EQ(splice.size(), 4u);
  EXPECT_EQ(wholeOf(SplicedSource(source, splice)), "a23x56");
  replaceSourceByte(splice, 2, 'y');  // the first byte of a range
  replaceSourceByte(splice, 6, 'z');  // and the last
  EXPECT_EQ(wholeOf(SplicedSource(source, splice)), "ay3x5z");

  // Where no range holds the byte, the splice stays as it is.
  const Splice before = splice;
  replaceSourceByte(splice, 9, 'w');
  replaceSourceByte(splice, 4, 'w');  // already the splice's own
  EXPECT_EQ(wholeOf(SplicedSource(source, splice)), "ay3x5z");
  EXPECT_EQ(splice.size(), before.size());
}

}  // namespace
}  // namespace imbrix::test
