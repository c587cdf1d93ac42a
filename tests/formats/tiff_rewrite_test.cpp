// The TIFF rewriter on small files made byte by byte: where the bytes of a
// moved page go, what it refuses to move, and a directory rewritten without
// a field.
#include "image/formats/tiff_rewrite.h"

#include <gtest/gtest.h>

#include "formats/tiff_chain.h"
#include "support/tiff_pages.h"

namespace imbrix::test {
namespace {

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
  EXPECT_EQ(strip, expected.strip);
  EXPECT_EQ(appendix->directoryOffset % 2, 0u);

  // The appendix after 1001 bytes of anything reads as that page again.
  Bytes joined = tiffFile({rgb48TiffPage(1, 1, true)}, true);
  joined.resize(end, 0);
  const Bytes link = tiffOffsetBytes(TiffFormat{true, false}, appendix->directoryOffset);
  std::copy(link.begin(), link.end(),
            joined.begin() + static_cast<std::ptrdiff_t>(chainOf(joined).lastLinkAt));
  joined.insert(joined.end(), appendix->bytes.begin(), appendix->bytes.end());
  const TiffChain chain = chainOf(joined);
  EXPECT_TRUE(chain.complete);
  const std::vector<TiffPageCoding> sizes =
      readTiffPageCodings(MemorySource(joined.data(), joined.size()), chain);
  ASSERT_EQ(sizes.size(), 2u);
  EXPECT_EQ(sizes[1].declared.width, 2u);
  EXPECT_EQ(sizes[1].declared.bitsPerPixel, 48u);
}

TEST(TiffAppendix, PagesThatCannotBeMovedAreRefused) {
  const Bytes plain = tiffFile({rgb48TiffPage(2, 2, false)}, false);
  TiffPage withExif = rgb48TiffPage(2, 2, false);
  withExif.fields.push_back(TiffField{34665, 4, 1, {8, 0, 0, 0}});
  TiffPage compressed = rgb48TiffPage(2, 2, false);
  compressed.fields[3] = TiffField{259, 3, 1, {5, 0}};  // LZW, wide samples

  const TiffFormat classic{false, false};
  const std::uint64_t nearFourGiB = 0xFFFFFFF0u;  // less room than the page takes
  EXPECT_TRUE(appendixOf(plain, classic, 8).has_value());
  EXPECT_FALSE(appendixOf(plain, classic, nearFourGiB).has_value()) << "past 32-bit offsets";
  EXPECT_TRUE(appendixOf(plain, TiffFormat{false, true}, nearFourGiB).has_value()) << "BigTIFF";
  EXPECT_FALSE(appendixOf(tiffFile({withExif}, false), classic, 8).has_value()) << "EXIF pointer";
  EXPECT_FALSE(appendixOf(tiffFile({compressed}, false), TiffFormat{true, false}, 8).has_value())
      << "compressed wide samples into the other byte order";
  EXPECT_TRUE(appendixOf(tiffFile({compressed}, false), classic, 8).has_value());
}

TEST(TiffDirectoryWithout, LeavesOutTheFieldAndKeepsEveryOffset) {
  for (const bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
    const Bytes file = tiffFile(
        {photoshopRgbaTiffPage(3, 2, bigEndian), rgb48TiffPage(1, 1, bigEndian)}, bigEndian);
    const MemorySource source(file.data(), file.size());
    const TiffChain chain = chainOf(file);
    ASSERT_EQ(chain.directories.size(), 2u);
    const std::uint64_t at = chain.directories[0];
    const std::optional<Bytes> directory = tiffDirectoryWithout(source, chain.format, at, 33723);
    ASSERT_TRUE(directory.has_value());
    const auto number16 = [&](const std::uint8_t* bytes) {
      return bigEndian ? bytes[0] << 8 | bytes[1] : bytes[1] << 8 | bytes[0];
    };
    const std::size_t entryCount = static_cast<std::size_t>(number16(&file[at]));
    ASSERT_EQ(directory->size(), 2 + 12 * entryCount + 4);

    // The directory's entries but that one, in order, then its link and zeros.
    Bytes expected(file.begin() + static_cast<std::ptrdiff_t>(at),
                   file.begin() + static_cast<std::ptrdiff_t>(at + directory->size()));
    std::size_t removed = 0;
    for (std::size_t entry = 0; entry < entryCount; ++entry) {
      if (number16(&expected[2 + 12 * entry]) == 33723) removed = entry;
    }
    ASSERT_NE(removed, 0u);
    const auto gone = expected.begin() + static_cast<std::ptrdiff_t>(2 + 12 * removed);
    expected.erase(gone, gone + 12);
    expected.insert(expected.end(), 12, 0);
    expected[bigEndian ? 1 : 0] = static_cast<std::uint8_t>(entryCount - 1);
    EXPECT_EQ(*directory, expected);

    EXPECT_FALSE(tiffDirectoryWithout(source, chain.format, chain.directories[1], 33723));
    const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(at + 20));
    EXPECT_FALSE(
        tiffDirectoryWithout(MemorySource(cut.data(), cut.size()), chain.format, at, 33723));
  }
}

}  // namespace
}  // namespace imbrix::test
