// The TIFF directory reader on small files made byte by byte: how far it
// follows a chain, and what each directory declares.
#include "image/formats/tiff_directory.h"

#include <gtest/gtest.h>

#include "support/images.h"
#include "formats/tiff_chain.h"
#include "support/tiff_pages.h"

namespace imbrix::test {
namespace {

std::vector<DeclaredSize> declaredSizes(const Bytes& file, const TiffChain& chain) {
  std::vector<DeclaredSize> sizes;
  for (const TiffPageCoding& page :
       readTiffPageCodings(MemorySource(file.data(), file.size()), chain)) {
    sizes.push_back(page.declared);
  }
  return sizes;
}

TEST(TiffChain, IsFollowedToItsEndOrMarkedIncomplete) {
  const Bytes two = tiffFile({rgb48TiffPage(2, 2, true), rgb48TiffPage(3, 1, true)}, true);
  const TiffChain chain = chainOf(two);
  EXPECT_TRUE(chain.format.bigEndian);
  EXPECT_FALSE(chain.format.bigTiff);
  EXPECT_TRUE(chain.complete);
  ASSERT_EQ(chain.directories.size(), 2u);
  EXPECT_EQ(chain.lastLinkAt, two.size() - 4);

  Bytes looped = two;
  std::copy(two.begin() + 4, two.begin() + 8, looped.end() - 4);  // back to the first
  EXPECT_FALSE(chainOf(looped).complete);
  // The last link runs past the end: libtiff reads that directory as the
  // last page all the same.
  Bytes cut(two.begin(), two.end() - 2);
  const TiffChain short_ = chainOf(cut);
  EXPECT_FALSE(short_.complete);
  EXPECT_EQ(short_.directories.size(), 2u);
  Bytes entriesCut(two.begin(), two.end() - 6);  // so do its last entry's bytes
  EXPECT_EQ(chainOf(entriesCut).directories.size(), 1u);

  const Bytes notTiff = {'I', 'I', 43, 0, 4, 0, 0, 0,
                         16,  0,   0,  0, 0, 0, 0, 0};  // BigTIFF, 4-byte offsets
  EXPECT_FALSE(readTiffChain(MemorySource(notTiff.data(), notTiff.size())).has_value());
}

TEST(TiffChain, DeclaredSizesStopAtTheFirstUnreadableDirectory) {
  const ImagePtr palette = makePatternImage(5, 3, 8);
  const Bytes file = tiffFile({paletteTiffPage(palette.get(), false, false),
                               rgb48TiffPage(7, 2, false), rgb48TiffPage(3, 1, false)},
                              false);
  const TiffChain chain = chainOf(file);
  const std::vector<DeclaredSize> sizes = declaredSizes(file, chain);
  ASSERT_EQ(sizes.size(), 3u);
  EXPECT_EQ(sizes[0].width, 5u);
  EXPECT_EQ(sizes[0].height, 3u);
  EXPECT_EQ(sizes[0].bitsPerPixel, 8u);  // no SamplesPerPixel: one sample
  EXPECT_EQ(sizes[1].bitsPerPixel, 48u);
  EXPECT_EQ(sizes[2].width, 3u);

  // The second page's BitsPerSample values said to lie past the end: the
  // third page, readable as it is, is not reached.
  Bytes broken = file;
  const std::uint64_t bitsPerSampleAt = chain.directories[1] + 2 + 12 * std::uint64_t{2} + 8;
  for (unsigned i = 0; i < 4; ++i) broken.at(bitsPerSampleAt + i) = 0xF0;
  const std::vector<DeclaredSize> cut = declaredSizes(broken, chain);
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(cut[0].width, 5u);
}

TEST(TiffPageCodings, AFieldOfTheCodingPastTheEndLeavesTheDeclaredSize) {
  const ImagePtr palette = makePatternImage(5, 3, 8);
  Bytes file =
      tiffFile({paletteTiffPage(palette.get(), true, false), rgb48TiffPage(7, 2, false)}, false);
  const TiffChain chain = chainOf(file);
  // The colour map's values said to lie past the end.
  const std::uint64_t at = chain.directories[0];
  for (std::uint64_t entry = at + 2; entry < at + 2 + 12 * std::uint64_t{file[at]}; entry += 12) {
    if (file[entry] == 320 % 256 && file[entry + 1] == 320 / 256) file.at(entry + 11) = 0x7F;
  }
  const std::vector<TiffPageCoding> pages =
      readTiffPageCodings(MemorySource(file.data(), file.size()), chain);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_FALSE(pages[0].codingRead);
  EXPECT_EQ(pages[0].declared.width, 5u);
  EXPECT_EQ(pages[0].declared.bitsPerPixel, 8u);
  EXPECT_TRUE(pages[1].codingRead);
  EXPECT_EQ(pages[1].samplesPerPixel, 3u);
}

}  // namespace
}  // namespace imbrix::test
