// A 4-bit palette TIFF page of several samples a pixel, which the library
// reads as an image of more than 8 bits and then writes its colour map into
// that image's palette, which it has none of: refused before the library
// reads it, by every operation and wherever it stands among the inputs.
#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/bytes.h"
#include "support/run.h"
#include "support/temp_dir.h"
#include "support/tiff_file.h"

namespace imbrix::test {
namespace {

constexpr unsigned kWidth = 3;
constexpr unsigned kHeight = 2;

// A 3 x 2 palette page of 4-bit samples, `samples` of them a pixel.
TiffPage palettePage(unsigned samples) {
  std::vector<unsigned> map(std::size_t{3} * 16);
  for (unsigned i = 0; i < map.size(); ++i) map[i] = i * 4099 % 65536;
  const std::size_t rowBytes = (std::size_t{kWidth} * 4 * samples + 7) / 8;
  return {{tiffShorts(256, {kWidth}, false), tiffShorts(257, {kHeight}, false),
           tiffShorts(258, std::vector<unsigned>(samples, 4), false), tiffShorts(259, {1}, false),
           tiffShorts(262, {3}, false), tiffShorts(277, {samples}, false),
           tiffShorts(278, {kHeight}, false), tiffShorts(320, map, false)},
          Bytes(rowBytes * kHeight, 0x21)};
}

// A 3 x 2 page of `samples` 8-bit samples a pixel: grey or RGB.
TiffPage plainPage(unsigned samples) {
  return {{tiffShorts(256, {kWidth}, false), tiffShorts(257, {kHeight}, false),
           tiffShorts(258, std::vector<unsigned>(samples, 8), false), tiffShorts(259, {1}, false),
           tiffShorts(262, {samples == 1 ? 1u : 2u}, false), tiffShorts(277, {samples}, false),
           tiffShorts(278, {kHeight}, false)},
          Bytes(std::size_t{kWidth} * kHeight * samples, 0x5a)};
}

struct OperationCase {
  std::vector<std::string> args;
  std::string out;
};

// Each way an operation reaches the library's reader: a file's one image, the
// colour and the alpha file of a join, a sheet and a tile, the file an append
// reads the first page of and the page it appends, a split's first page. No
// input changes and nothing is written.
TEST(PaletteWithoutRoom, RefusedByEveryOperation) {
  const std::string loadFailed = "Error: Failed to load bad.tif\n";
  const std::vector<OperationCase> cases = {
      {{"-ftif", "-s", "bad.tif", "colour.tif", "alpha.tif"}, loadFailed},
      {{"-ftif", "-j", "bad.tif", "grey.tif", "out.tif"}, loadFailed},
      {{"-ftif", "-j", "rgb.tif", "bad.tif", "out.tif"}, loadFailed},
      {{"-ftif", "-t", "-w1", "-h1", "bad.tif", "tile", ".tif"}, loadFailed},
      {{"-ftif", "-i", "-w3", "-h2", "-c2", "bad.tif", "grey.tif"}, loadFailed},
      {{"-ftif", "-i", "-w3", "-h2", "-c2", "grey.tif", "bad.tif"}, loadFailed},
      {{"-ftif", "-a", "bad.tif", "grey.tif"}, "Error: Failed to load multipage file bad.tif\n"},
      {{"-ftif", "-a", "grey.tif", "bad.tif"}, loadFailed},
      {{"-ftif", "-m", "bad.tif", "page", ".tif"}, "Error: Error locking page\n"},
  };
  const std::map<std::string, std::string> inputs = {
      {"bad.tif", asText(tiffFile({palettePage(4)}, false))},
      {"grey.tif", asText(tiffFile({plainPage(1)}, false))},
      {"rgb.tif", asText(tiffFile({plainPage(3)}, false))},
  };
  for (const OperationCase& operation : cases) {
    std::string line;
    for (const std::string& arg : operation.args) line += arg + " ";
    SCOPED_TRACE(line);
    TempDir dir;
    for (const auto& [name, bytes] : inputs) writeFile(dir.file(name), bytes);
    const RunResult run = runImbrix(operation.args, dir.path());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, operation.out);
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"bad.tif", "grey.tif", "rgb.tif"}));
    for (const auto& [name, bytes] : inputs) EXPECT_EQ(readFile(dir.file(name)), bytes) << name;
  }
}

// 16, 32 and 64 bits a pixel, and 4 x 32769 bits, which the reader's test
// takes for 4.
TEST(PaletteWithoutRoom, RefusedAsAFileTheLibraryCannotRead) {
  for (unsigned samples : {4u, 8u, 16u, 32769u}) {
    SCOPED_TRACE(samples);
    TempDir dir;
    writeFile(dir.file("in.tif"), asText(tiffFile({palettePage(samples)}, false)));
    const RunResult run = runImbrix({"-ftif", "-ctif", "in.tif", "out.tif"}, dir.path());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "Error: Failed to load in.tif\n");
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"in.tif"}));
  }
}

// Two samples of 4 bits make an 8-bit image, which has its palette.
TEST(PaletteWithoutRoom, EightBitsAPixelStillRead) {
  TempDir dir;
  writeFile(dir.file("in.tif"), asText(tiffFile({palettePage(2)}, false)));
  const RunResult run = runImbrix({"-ftif", "-cpng", "in.tif", "out.png"}, dir.path());
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"in.tif", "out.png"}));
}

TEST(PaletteWithoutRoom, PageSplitStopsAtSuchAPage) {
  TempDir dir;
  writeFile(dir.file("in.tif"), asText(tiffFile({palettePage(1), palettePage(4)}, false)));
  const RunResult run = runImbrix({"-ftif", "-m", "in.tif", "page", ".tif"}, dir.path());
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, "Error: Error locking page\n");
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"in.tif", "page0-3x2-4.tif"}));
}

}  // namespace
}  // namespace imbrix::test
