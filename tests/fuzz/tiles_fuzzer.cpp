// -t: split a sheet into small cells.
// Input: one byte choosing the format, one byte giving the cell size (1 to 16
// pixels each way), then the file.
#include <algorithm>

#include "harness.h"
#include "image/load.h"
#include "tiles/tile_split.h"

using namespace imbrix;

namespace {

constexpr unsigned kMostCellsAcross = 32;

// Cells of a pixel or two on an image of thousands of pixels make a million
// tile files for one input; past kMostCellsAcross cells a side they are made
// larger. The size is read through the tool's own load, so the library sees
// the file exactly as the split will show it.
int cellSide(unsigned wanted, unsigned imageSide) {
  const unsigned fewest = (imageSide + kMostCellsAcross - 1) / kMostCellsAcross;
  return static_cast<int>(std::max(wanted, fewest));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  const fuzz::Format format = fuzz::formatAt(input.takeByte());
  const unsigned cell = input.takeByte();
  fuzz::ScratchFolder& folder = fuzz::ScratchFolder::instance();
  const std::string file = folder.writeInput(format, input);
  const std::string prefix = folder.path("tile");
  const std::string suffix = std::string(".") + format.extension;

  unsigned width = 0;
  unsigned height = 0;
  {
    const InputFile in(file.c_str());
    LoadResult loaded = loadImage(format.format, in);
    if (loaded.image) {
      width = FreeImage_GetWidth(loaded.image.get());
      height = FreeImage_GetHeight(loaded.image.get());
    }
  }
  const int cellWidth = cellSide(1 + (cell & 15), width);
  const int cellHeight = cellSide(1 + (cell >> 4), height);
  fuzz::runContained([&] {
    splitTiles(format.format, cellWidth, cellHeight, file.c_str(), prefix.c_str(), suffix.c_str());
  });
  return 0;
}
