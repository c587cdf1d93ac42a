// Floor of the tile split: load, copy each cell, skip the all-zero ones,
// save the rest under consecutive numbers.
#include <FreeImage.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

// Takes six arguments: the format number, the cell width and height, the sheet's path, and the
// prefix and suffix of the tile names. It returns 1 on a wrong count and 2 when a load, copy or
// save fails.
int main(int argc, char** argv) {
  if (argc != 7) return 1;
  const auto format = static_cast<FREE_IMAGE_FORMAT>(std::atoi(argv[1]));
  const int width = std::atoi(argv[2]);
  const int height = std::atoi(argv[3]);
  FIBITMAP* grid = FreeImage_Load(format, argv[4], 0);
  if (grid == nullptr) return 2;
  // Integer division drops partial cells at the right and bottom edges; for example, a 2048-wide
  // sheet of 32-pixel cells gives 64 columns.
  const int columns = static_cast<int>(FreeImage_GetWidth(grid)) / width;
  const int rows = static_cast<int>(FreeImage_GetHeight(grid)) / height;
  unsigned number = 0;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const int left = column * width;
      const int top = row * height;
      FIBITMAP* tile = FreeImage_Copy(grid, left, top, left + width, top + height);
      if (tile == nullptr) return 2;
      const BYTE* bits = FreeImage_GetBits(tile);
      // The test spans the copy's whole pitch times its height, so every byte of every scan line
      // is read.
      const BYTE* end = bits + FreeImage_GetPitch(tile) * FreeImage_GetHeight(tile);
      if (std::any_of(bits, end, [](BYTE byte) { return byte != 0; })) {
        char name[4096];
        // Only saved tiles advance the counter, so the names run on without gaps where cells were
        // blank.
        std::snprintf(name, sizeof name, "%s%u%s", argv[5], number++, argv[6]);
        if (!FreeImage_Save(format, tile, name, 0)) return 2;
      }
      FreeImage_Unload(tile);
    }
  }
  FreeImage_Unload(grid);
  return 0;
}
