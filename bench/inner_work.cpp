// The work the tool does itself between the library's calls: the blank test,
// the cell copy and the file name builders.
#include <FreeImage.h>
#include <benchmark/benchmark.h>

#include "image/ownership.h"
#include "pages/page_name.h"
#include "tiles/blank.h"
#include "tiles/cell_image.h"
#include "tiles/tile_name.h"

namespace {

using imbrix::Cell;
using imbrix::ImagePtr;
using imbrix::TileSize;

constexpr TileSize kCell{32, 32};

// A 32-bit sheet of 8 x 8 cells of 32 x 32 pixels: cell (0, 0) is all zero,
// every other cell has one non-zero byte, in the bottom row of its pixels,
// which is the last row the in-place test reads.
ImagePtr makeSheet() {
  ImagePtr sheet(FreeImage_Allocate(256, 256, 32));
  for (int row = 0; row < 8; ++row) {
    // Scan lines run bottom-up: the bottom pixel row of cell row r is line 224 - 32r.
    BYTE* line = FreeImage_GetScanLine(sheet.get(), 224 - 32 * row);
    for (int column = row == 0 ? 1 : 0; column < 8; ++column) line[column * 32 * 4 + 3] = 1;
  }
  return sheet;
}

// The worst case of the test: every byte of a blank cell is read.
void blankTestOfBlankCopy(benchmark::State& state) {
  const ImagePtr cell(FreeImage_Allocate(32, 32, 32));
  for (auto _ : state) benchmark::DoNotOptimize(imbrix::isBlankImage(cell.get()));
}
BENCHMARK(blankTestOfBlankCopy);

void cellCopy(benchmark::State& state) {
  const ImagePtr sheet = makeSheet();
  for (auto _ : state) {
    ImagePtr copy = imbrix::copyCell(sheet.get(), kCell, Cell{3, 4});
    benchmark::DoNotOptimize(copy.get());
  }
}
BENCHMARK(cellCopy);

// What the split did for every cell before the in-place test: copy, then test.
void cellCopyThenBlankTest(benchmark::State& state) {
  const ImagePtr sheet = makeSheet();
  for (auto _ : state) {
    ImagePtr copy = imbrix::copyCell(sheet.get(), kCell, Cell{0, 0});
    benchmark::DoNotOptimize(imbrix::isBlankImage(copy.get()));
  }
}
BENCHMARK(cellCopyThenBlankTest);

void pageName(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(imbrix::buildPageName("icon_", 12, 256, 256, 32, ".ico"));
  }
}
BENCHMARK(pageName);

void tileName(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(imbrix::buildTileName("tile_", 4095, ".png"));
}
BENCHMARK(tileName);

}  // namespace
