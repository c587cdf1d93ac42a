// The floor of a page of the page split (pages_scale.py): decode each
// one-page TIFF named, alone, with the library's reader and default flags.
// libtiff's messages are dropped, as the tool drops them: printing them
// costs more than a small page.
#include <FreeImage.h>
#include <tiffio.h>

int main(int argc, char** argv) {
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
  for (int i = 1; i < argc; ++i) {
    FIBITMAP* page = FreeImage_Load(FIF_TIFF, argv[i], 0);
    if (page == nullptr) return 2;
    FreeImage_Unload(page);
  }
  return 0;
}
