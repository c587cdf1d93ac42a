// Floor of the page split: open the multipage file read-only, lock each
// page, save it under the tool's name for it, unlock it.
#include <FreeImage.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 5) return 1;
  const auto format = static_cast<FREE_IMAGE_FORMAT>(std::atoi(argv[1]));
  FIMULTIBITMAP* file = FreeImage_OpenMultiBitmap(format, argv[2], FALSE, TRUE, FALSE, 0);
  if (file == nullptr) return 2;
  bool saved = true;
  const int count = FreeImage_GetPageCount(file);
  for (int number = 0; saved && number < count; ++number) {
    FIBITMAP* page = FreeImage_LockPage(file, number);
    if (page == nullptr) return 2;
    char name[4096];
    std::snprintf(name, sizeof name, "%s%d-%ux%u-%u%s", argv[3], number, FreeImage_GetWidth(page),
                  FreeImage_GetHeight(page), FreeImage_GetBPP(page), argv[4]);
    saved = FreeImage_Save(format, page, name, 0);
    FreeImage_UnlockPage(file, page, FALSE);
  }
  FreeImage_CloseMultiBitmap(file, 0);
  return saved ? 0 : 2;
}
