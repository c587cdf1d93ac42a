// The TIFF rewriter on small files made byte by byte: where the bytes of a
// moved page go, what it refuses to move, and a directory rewritten without
// a field.
#include "image/formats/tiff_rewrite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "formats/tiff_chain.h"
#include "support/images.h"
#include "support/tiff_pages.h"

namespace imbrix::test {
namespace {

// Builds the appendix for a page held in memory, laid out to start at file position end in the
// target format; an empty optional means the page is refused.
std::optional<TiffAppendix> appendixOf(const Bytes& page, const TiffFormat& target,
                                       std::uint64_t end) {
  return buildTiffAppendix(MemorySource(page.data(), page.size()), target, end);
}

TEST(TiffAppendix, StripsMoveAndSamplesTurnToTheFilesByteOrder) {
  const Bytes page = tiffFile({rgb48TiffPage(2, 1, false)}, false);
  const TiffPage expected = rgb48TiffPage(2, 1, true);
  const std::uint64_t end = 1001;  // odd: the appendix starts on a word boundary
  const std::optional<TiffAppendix> appendix = appendixOf(page, TiffFormat{true, false}, end);
  ASSERT_TRUE(appendix.has_value());
  // One padding byte, then the strip with every 16-bit sample reversed.
  const Bytes strip(
      appendix->bytes.begin() + 1,
      appendix->bytes.begin() + 1 + static_cast<std::ptrdiff_t>(expected.strip.size()));
  // The big-endian page's own strip is the expected result, so the byte swap is checked without
  // hand-written sample values.
  EXPECT_EQ(strip, expected.strip);
  // directoryOffset is a position in the whole file, so an even value shows the padding reached
  // 1002.
  EXPECT_EQ(appendix->directoryOffset % 2, 0u);

  // The appendix after 1001 bytes of anything reads as that page again.
  Bytes joined = tiffFile({rgb48TiffPage(1, 1, true)}, true);
  // Zeros bring the one-page file to exactly end bytes, so the appendix lands where it was built
  // to go.
  joined.resize(end, 0);
  const Bytes link = tiffOffsetBytes(TiffFormat{true, false}, appendix->directoryOffset);
  // The last link, which ended the chain, now holds the appendix directory's offset in big-endian
  // order and carries the chain on.
  std::copy(link.begin(), link.end(),
            joined.begin() + static_cast<std::ptrdiff_t>(chainOf(joined).lastLinkAt));
  joined.insert(joined.end(), appendix->bytes.begin(), appendix->bytes.end());
  const TiffChain chain = chainOf(joined);
  // complete shows that the appendix's own last link ends the chain rather than running past the
  // file.
  EXPECT_TRUE(chain.complete);
  const std::vector<TiffPageCoding> sizes =
      readTiffPageCodings(MemorySource(joined.data(), joined.size()), chain);
  ASSERT_EQ(sizes.size(), 2u);
  // Width 2 and 48 bits come from the moved page, not from the 1 x 1 first page.
  EXPECT_EQ(sizes[1].declared.width, 2u);
  EXPECT_EQ(sizes[1].declared.bitsPerPixel, 48u);
}

TEST(TiffAppendix, PagesThatCannotBeMovedAreRefused) {
  const Bytes plain = tiffFile({rgb48TiffPage(2, 2, false)}, false);
  TiffPage withExif = rgb48TiffPage(2, 2, false);
  // Tag 34665 is the EXIF IFD pointer.
  withExif.fields.push_back(TiffField{34665, 4, 1, {8, 0, 0, 0}});
  TiffPage compressed = rgb48TiffPage(2, 2, false);
  // Entry 3 becomes Compression (259), a SHORT of 5.
  compressed.fields[3] = TiffField{259, 3, 1, {5, 0}};  // LZW, wide samples

  // The first flag is big-endian byte order, the second BigTIFF; this one is little-endian with
  // 32-bit offsets.
  const TiffFormat classic{false, false};
  const std::uint64_t nearFourGiB = 0xFFFFFFF0u;  // less room than the page takes
  // An end of 8 puts the appendix right after a classic header.
  EXPECT_TRUE(appendixOf(plain, classic, 8).has_value());
  // 0xFFFFFFF0 leaves 16 bytes below 2^32, fewer than the page needs, while BigTIFF's 64-bit
  // offsets still reach.
  EXPECT_FALSE(appendixOf(plain, classic, nearFourGiB).has_value()) << "past 32-bit offsets";
  EXPECT_TRUE(appendixOf(plain, TiffFormat{false, true}, nearFourGiB).has_value()) << "BigTIFF";
  EXPECT_FALSE(appendixOf(tiffFile({withExif}, false), classic, 8).has_value()) << "EXIF pointer";
  EXPECT_FALSE(appendixOf(tiffFile({compressed}, false), TiffFormat{true, false}, 8).has_value())
      << "compressed wide samples into the other byte order";
  // The same byte order takes the compressed strips as stored, so only the swap is refused.
  EXPECT_TRUE(appendixOf(tiffFile({compressed}, false), classic, 8).has_value());
}

// The tag each edit drops.
constexpr std::uint16_t kRichTiffIptc = 33723;
// Tag 277, SamplesPerPixel, as a SHORT of 1: the field added where a directory lacks it.
constexpr TiffShortField kOneSample{277, 1};

TEST(TiffDirectoryEdited, LeavesOutTheDroppedFieldAndAddsTheMissingOneInOrder) {
  for (const bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
    // Reads 16 bits in the file's order; bytes 0x01 0x02 give 0x0102 big-endian and 0x0201
    // little-endian.
    const auto number16 = [&](const std::uint8_t* bytes) {
      return bigEndian ? bytes[0] << 8 | bytes[1] : bytes[1] << 8 | bytes[0];
    };
    // The entry count is the first 16 bits; each 12-byte entry after it starts with its tag.
    const auto entriesOf = [&](const Bytes& directory) {
      std::vector<int> tags;
      for (int entry = 0; entry < number16(directory.data()); ++entry) {
        tags.push_back(number16(&directory[2 + 12 * static_cast<std::size_t>(entry)]));
      }
      return tags;
    };
    ImagePtr palette = makeImage(3, 2, 8);
    const Bytes file =
        tiffFile({photoshopRgbaTiffPage(3, 2, bigEndian), rgb48TiffPage(1, 1, bigEndian),
                  paletteTiffPage(palette.get(), false, bigEndian)},
                 bigEndian);
    const MemorySource source(file.data(), file.size());
    const TiffChain chain = chainOf(file);
    ASSERT_EQ(chain.directories.size(), 3u);

    // The Photoshop field left out: the other entries and the link as stored.
    const std::uint64_t at = chain.directories[0];
    const std::optional<Bytes> dropped =
        tiffDirectoryEdited(source, chain.format, at, kRichTiffIptc, kOneSample);
    ASSERT_TRUE(dropped.has_value());
    const auto entryCount = static_cast<std::size_t>(number16(&file[at]));
    Bytes expected(file.begin() + static_cast<std::ptrdiff_t>(at),
                   file.begin() + static_cast<std::ptrdiff_t>(at + 2 + 12 * entryCount + 4));
    std::size_t removed = 0;
    for (std::size_t entry = 0; entry < entryCount; ++entry) {
      // removed stays 0 when the tag is absent, which the check below catches; the tag is taken
      // never to be the first entry.
      if (number16(&expected[2 + 12 * entry]) == kRichTiffIptc) removed = entry;
    }
    ASSERT_NE(removed, 0u);
    const auto gone = expected.begin() + static_cast<std::ptrdiff_t>(2 + 12 * removed);
    expected.erase(gone, gone + 12);
    // Only the count's low byte is rewritten, at offset 1 big-endian and 0 little-endian.
    expected[bigEndian ? 1 : 0] = static_cast<std::uint8_t>(entryCount - 1);
    EXPECT_EQ(*dropped, expected);

    // Nothing to change.
    EXPECT_FALSE(
        tiffDirectoryEdited(source, chain.format, chain.directories[1], kRichTiffIptc, kOneSample));

    // The missing field takes its place among the tags, one SHORT of 1.
    const std::optional<Bytes> added =
        tiffDirectoryEdited(source, chain.format, chain.directories[2], kRichTiffIptc, kOneSample);
    ASSERT_TRUE(added.has_value());
    const std::vector<int> tags = entriesOf(*added);
    // Sorted tags show that the new entry went in at its place rather than at the end.
    EXPECT_TRUE(std::is_sorted(tags.begin(), tags.end()));
    const auto field = std::find(tags.begin(), tags.end(), 277);
    ASSERT_NE(field, tags.end());
    // In the entry, the type sits at byte 2 (3 is SHORT), the count at 4 and the value at 8.
    const std::uint8_t* entry = &(*added)[2 + 12 * static_cast<std::size_t>(field - tags.begin())];
    EXPECT_EQ(number16(entry + 2), 3) << "SHORT";
    EXPECT_EQ(number16(entry + 8), 1);

    // 20 bytes hold the count, one entry and part of the next, so the directory cannot be read
    // whole and the edit fails.
    const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(at + 20));
    EXPECT_FALSE(tiffDirectoryEdited(MemorySource(cut.data(), cut.size()), chain.format, at,
                                     kRichTiffIptc, kOneSample));
  }
}

}  // namespace
}  // namespace imbrix::test
