#include "image/pixel_budget.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace imbrix::test {
namespace {

// One GiB in bytes; the rows below give memory and sizes as multiples of it.
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// Half of 24 GiB is 12 GiB. Half of 6 GiB is 3 GiB, which is raised to 4 GiB. A limit under the
// floor still wins, as 2 GiB does, and empty limits give UINT64_MAX.
TEST(PixelBudget, MemoryIsHalfThePhysicalAtLeast4GiBUnderTheLowestLimit) {
  const struct {
    const char* what;
    MemoryLimits limits;
    std::uint64_t memory;
  } cases[] = {
      {"24 GiB machine, no limits", {24 * kGiB}, 12 * kGiB},
      {"6 GiB machine: the 4 GiB floor", {6 * kGiB}, 4 * kGiB},
      {"address space limited", {24 * kGiB, 2 * kGiB}, 2 * kGiB},
      {"data limited", {24 * kGiB, UINT64_MAX, 3 * kGiB}, 3 * kGiB},
      {"cgroup limited", {24 * kGiB, 5 * kGiB, UINT64_MAX, kGiB}, kGiB},
      {"a limit above the share changes nothing", {24 * kGiB, 20 * kGiB}, 12 * kGiB},
      {"the system does not say", {}, UINT64_MAX},
  };
  for (const auto& c : cases) EXPECT_EQ(memoryForImages(c.limits), c.memory) << c.what;
}

TEST(PixelBudget, ThreeImagesAtLeast32BitsAPixelUnder4GiBEach) {
  const struct {
    const char* what;
    std::uint64_t width, height;
    unsigned bpp;
    std::uint64_t memory;
    bool refused;
  } cases[] = {
      {"30000 x 30000 RGBA on a 24 GiB machine", 30000, 30000, 32, 12 * kGiB, false},
      {"the same on a 16 GiB machine", 30000, 30000, 32, 8 * kGiB, true},
      {"8 bits a pixel count as 32", 30000, 30000, 8, 8 * kGiB, true},
      {"16384 x 16384 at the smallest share", 16384, 16384, 32, 4 * kGiB, false},
      {"16384 x 16384 at 64 bits there", 16384, 16384, 64, 4 * kGiB, true},
      {"three images fill the memory", 100, 1, 32, 1200, false},
      {"a pixel more", 101, 1, 32, 1200, true},
      {"a 4 GiB image whatever the memory", 32768, 32768, 32, UINT64_MAX, true},
      {"a row less", 32768, 32767, 32, UINT64_MAX, false},
      {"half of that at 64 bits", 32768, 16384, 64, UINT64_MAX, true},
      {"sizes whose product wraps 64 bits", 0xFFFFFFFF, 0xFFFFFFFF, 1, UINT64_MAX, true},
      {"no pixels", 0, 0xFFFFFFFF, 128, 0, false},
  };
  // Three images at 32 bits or more must fit the memory: 100 x 1 is 400 bytes, three make 1200 and
  // pass, while 101 makes 1212 and is refused. Each image must also stay under 4 GiB: 32768 x
  // 32767 x 4 passes, one row more is refused, and a product that wraps 64 bits is refused.
  for (const auto& c : cases) {
    EXPECT_EQ(exceedsPixelBudget(c.width, c.height, c.bpp, c.memory), c.refused) << c.what;
  }
}

}  // namespace
}  // namespace imbrix::test
