/*
 * Tests that TiffPageFacts counts the directories of a TIFF built byte by byte in memory, and
 * drops a page's transparency table only where that page's directory lacks SamplesPerPixel (tag
 * 277). chain() lets each test choose the byte order, classic or BigTIFF, which directories
 * declare tag 277 and where the last link points. countIn reads the bytes through a MemorySource,
 * optionally stopping after upTo directories.
 */
#include "image/library/tiff_page_facts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/byte_writer.h"
#include "support/images.h"

namespace imbrix::test {
namespace {

// A chain of directories right after the header, each holding ImageWidth and,
// where `declared` says so, SamplesPerPixel. `lastLink` is the last
// directory's link: 0 ends the chain.
std::string chain(bool bigEndian, bool bigTiff, const std::vector<bool>& declared,
                  std::uint64_t lastLink = 0) {
  ByteWriter file;
  const auto u16 = [&](unsigned value) -> ByteWriter& {
    return bigEndian ? file.be16(value) : file.le16(value);
  };
  const auto u32 = [&](std::uint32_t value) -> ByteWriter& {
    return bigEndian ? file.be32(value) : file.le32(value);
  };
  // Offsets take 4 bytes in classic TIFF and 8 in BigTIFF, written as two 32-bit halves with the
  // high half first only when big-endian.
  const auto offset = [&](std::uint64_t value) {
    if (!bigTiff) return u32(static_cast<std::uint32_t>(value));
    const auto high = static_cast<std::uint32_t>(value >> 32);
    const auto low = static_cast<std::uint32_t>(value);
    return bigEndian ? (u32(high), u32(low)) : (u32(low), u32(high));
  };
  file.text(bigEndian ? "MM" : "II");
  u16(bigTiff ? 43 : 42);
  // BigTIFF's header adds an offset size of 8 and a reserved 0, so its first link sits at byte 8
  // instead of 4.
  if (bigTiff) u16(8), u16(0);
  // The first directory starts right after this link: at byte 8 in classic TIFF, 16 in BigTIFF.
  offset(file.size() + (bigTiff ? 8 : 4));
  for (size_t i = 0; i < declared.size(); ++i) {
    const unsigned entries = declared[i] ? 2 : 1;
    bigTiff ? offset(entries) : u16(entries);
    for (unsigned tag : {256u, 277u}) {
      if (tag == 277 && !declared[i]) continue;
      // Each entry is a SHORT, count 1, value 1, its value field padded to 4 bytes, or 8 in
      // BigTIFF.
      u16(tag), u16(3);
      bigTiff ? offset(1) : u32(1);
      u16(1), u16(0);
      if (bigTiff) u32(0);
    }
    offset(i + 1 < declared.size() ? file.size() + (bigTiff ? 8 : 4) : lastLink);
  }
  return file.str();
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
      EXPECT_EQ(countIn(chain(bigEndian, bigTiff, {true, false, true}), 2), 2u);
    }
  }
}

TEST(TiffPageFacts, EndsWhereTheChainLoopsOrLeavesTheFile) {
  // Byte 8 is the first directory, so this link loops back; the count stops after the 2 distinct
  // directories.
  const std::string looping = chain(false, false, {true, true}, 8);
  EXPECT_EQ(countIn(looping), 2u);
  EXPECT_EQ(countIn(chain(false, false, {true, true}, 1u << 30)), 2u);
  const std::string whole = chain(false, false, {true, true});
  // A last directory whose link runs past the end is a page, as libtiff reads it.
  EXPECT_EQ(countIn(whole.substr(0, whole.size() - 1)), 2u);
  // Cutting 5 bytes removes the whole 4-byte link and a byte of the last entry, so that directory
  // no longer counts.
  EXPECT_EQ(countIn(whole.substr(0, whole.size() - 5)), 1u);
  EXPECT_EQ(countIn("II*"), 0u);
  EXPECT_EQ(countIn("not a TIFF at all"), 0u);
}

TEST(TiffPageFacts, DropsOnlyTheTransparencyOfPagesThatDeclareNoSamplesPerPixel) {
  const std::string file = chain(false, false, {true, false});
  const TiffPageFacts directories(FIF_TIFF, sourceOf(file));
  // Page 2 does not exist, so its table is kept.
  for (size_t page : {0u, 1u, 2u}) {
    ImagePtr image = makeImage(2, 2, 8);
    BYTE table[2] = {0, 128};
    FreeImage_SetTransparencyTable(image.get(), table, 2);
    directories.dropUndeclaredTransparency(image.get(), page);
    EXPECT_EQ(FreeImage_GetTransparencyCount(image.get()), page == 1 ? 0u : 2u) << page;
  }
  EXPECT_EQ(TiffPageFacts(FIF_PNG, sourceOf(file)).count(), 0u);
}

}  // namespace
}  // namespace imbrix::test
