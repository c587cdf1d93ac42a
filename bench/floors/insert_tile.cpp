// Floor of the tile insert: load the sheet and the tile, find the first
// all-zero cell of the bottom row by reading the sheet in place, paste the
// tile there, save the sheet. The workload always has such a cell, so the
// floor never grows the sheet.
#include <FreeImage.h>

#include <algorithm>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 6) return 1;
  const auto format = static_cast<FREE_IMAGE_FORMAT>(std::atoi(argv[1]));
  const unsigned width = static_cast<unsigned>(std::atoi(argv[2]));
  const unsigned height = static_cast<unsigned>(std::atoi(argv[3]));
  FIBITMAP* sheet = FreeImage_Load(format, argv[4], 0);
  FIBITMAP* tile = FreeImage_Load(format, argv[5], 0);
  if (sheet == nullptr || tile == nullptr) return 2;
  const unsigned bytes = FreeImage_GetBPP(sheet) / 8;
  const unsigned columns = FreeImage_GetWidth(sheet) / width;
  const unsigned rows = FreeImage_GetHeight(sheet) / height;
  // Scan lines count from the bottom: the bottom row of cells starts at the
  // line that lies `rows * height` lines above the top.
  const unsigned firstLine = FreeImage_GetHeight(sheet) - rows * height;
  unsigned column = 0;
  for (; column < columns; ++column) {
    bool blank = true;
    for (unsigned line = firstLine; blank && line < firstLine + height; ++line) {
      const BYTE* start =
          FreeImage_GetScanLine(sheet, static_cast<int>(line)) + column * width * bytes;
      blank = std::all_of(start, start + width * bytes, [](BYTE byte) { return byte == 0; });
    }
    if (blank) break;
  }
  if (column == columns) return 2;
  const bool saved = FreeImage_Paste(sheet, tile, static_cast<int>(column * width),
                                     static_cast<int>((rows - 1) * height), 256) &&
                     FreeImage_Save(format, sheet, argv[4], 0);
  FreeImage_Unload(tile);
  FreeImage_Unload(sheet);
  return saved ? 0 : 2;
}
