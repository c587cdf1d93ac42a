// Floor of the page append: open the multipage file for update, load the
// page, append it, close (which rewrites the file).
#include <FreeImage.h>

#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 4) return 1;
  const auto format = static_cast<FREE_IMAGE_FORMAT>(std::atoi(argv[1]));
  FIMULTIBITMAP* file = FreeImage_OpenMultiBitmap(format, argv[2], FALSE, FALSE, FALSE, 0);
  if (file == nullptr) return 2;
  FIBITMAP* page = FreeImage_Load(format, argv[3], 0);
  if (page == nullptr) return 2;
  FreeImage_AppendPage(file, page);
  FreeImage_Unload(page);
  return FreeImage_CloseMultiBitmap(file, 0) ? 0 : 2;
}
