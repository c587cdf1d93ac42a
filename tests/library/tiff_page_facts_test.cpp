/*
 * Checks TiffPageFacts against TIFF bytes built in memory. chain lays out the directories and
 * overwrites the final link, sourceOf wraps the bytes in a MemorySource, and countIn builds the
 * facts and reads count(). The tests cover both byte orders and both offset sizes, a page cap,
 * loops, links past the end, truncation and input that is not a TIFF. They also check that
 * dropUndeclaredTransparency clears only the table of a page that lacks SamplesPerPixel.
 */
#include "image/library/tiff_page_facts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/images.h"
#include "support/tiff_file.h"

namespace imbrix::test {
namespace {

// A chain of directories right after the header, each holding ImageWidth and,
// where `declared` says so, SamplesPerPixel. `lastLink` is the last
// directory's link: 0 ends the chain.
std::string chain(bool bigEndian, bool bigTiff, const std::vector<bool>& declared,
                  std::uint64_t lastLink = 0) {
  std::vector<TiffPage> pages;
  for (const bool declares : declared) {
    TiffPage page;
    page.fields.push_back(tiffShorts(256, {1}, bigEndian));
    if (declares) page.fields.push_back(tiffShorts(277, {1}, bigEndian));
    pages.push_back(page);
  }
  const Bytes file = tiffFile(pages, TiffLayout{bigEndian, bigTiff, true});
  // The last link is the file's last bytes.
  const unsigned linkSize = bigTiff ? 8 : 4;
  Bytes link;
  for (unsigned i = 0; i < linkSize; ++i) {
    // Byte i takes the shift for its place in the byte order: with lastLink 8 in classic
    // little-endian the link is 08 00 00 00, and in big-endian it is 00 00 00 08.
    link.push_back(static_cast<std::uint8_t>(lastLink >> 8 * (bigEndian ? linkSize - 1 - i : i)));
  }
  // The layout's own final link bytes are cut off and replaced by the chosen ones.
  return asText(Bytes(file.begin(), file.end() - linkSize)) + asText(link);
}

MemorySource sourceOf(const std::string& bytes) {
  return MemorySource(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

size_t countIn(const std::string& bytes, std::size_t upTo = TiffPageFacts::kWholeChain) {
  return TiffPageFacts(FIF_TIFF, sourceOf(bytes), upTo).count();
}

TEST(TiffPageFacts, FollowsTheChainInEitherByteOrderAndVariant) {
  for (bool bigEndian : {false, true}) {
    for (bool bigTiff : {false, true}) {
      SCOPED_TRACE(std::string(bigEndian ? "MM" : "II") + (bigTiff ? " BigTIFF" : ""));
      EXPECT_EQ(countIn(chain(bigEndian, bigTiff, {true})), 1u);
      EXPECT_EQ(countIn(chain(bigEndian, bigTiff, {true, false, true})), 3u);
      // A cap of 2 stops the count after the second of three directories.
      EXPECT_EQ(countIn(chain(bigEndian, bigTiff, {true, false, true}), 2), 2u);
    }
  }
}

TEST(TiffPageFacts, EndsWhereTheChainLoopsOrLeavesTheFile) {
  // Offset 8 is the first directory, just past the 8-byte classic header, so the second directory
  // links back to the first.
  const std::string looping = chain(false, false, {true, true}, 8);
  EXPECT_EQ(countIn(looping), 2u);
  EXPECT_EQ(countIn(chain(false, false, {true, true}, 1u << 30)), 2u);
  const std::string whole = chain(false, false, {true, true});
  // A last directory whose link runs past the end is a page, as libtiff reads it.
  EXPECT_EQ(countIn(whole.substr(0, whole.size() - 1)), 2u);
  EXPECT_EQ(countIn(whole.substr(0, whole.size() - 5)), 1u);
  EXPECT_EQ(countIn("II*"), 0u);
  EXPECT_EQ(countIn("not a TIFF at all"), 0u);
}

TEST(TiffPageFacts, DropsOnlyTheTransparencyOfPagesThatDeclareNoSamplesPerPixel) {
  const std::string file = chain(false, false, {true, false});
  const TiffPageFacts facts(FIF_TIFF, sourceOf(file));
  for (size_t page : {0u, 1u, 2u}) {
    ImagePtr image = makeImage(2, 2, 8);
    BYTE table[2] = {0, 128};
    FreeImage_SetTransparencyTable(image.get(), table, 2);
    facts.dropUndeclaredTransparency(image.get(), page);
    EXPECT_EQ(FreeImage_GetTransparencyCount(image.get()), page == 1 ? 0u : 2u) << page;
  }
  EXPECT_EQ(TiffPageFacts(FIF_PNG, sourceOf(file)).count(), 0u);
}

}  // namespace
}  // namespace imbrix::test
