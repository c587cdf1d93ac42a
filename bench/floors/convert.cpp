// Floor of the conversion: load in one format, save in another.
#include <FreeImage.h>

#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 5) return 1;
  const auto from = static_cast<FREE_IMAGE_FORMAT>(std::atoi(argv[1]));
  const auto to = static_cast<FREE_IMAGE_FORMAT>(std::atoi(argv[2]));
  FIBITMAP* image = FreeImage_Load(from, argv[3], 0);
  if (image == nullptr) return 2;
  const bool saved = FreeImage_Save(to, image, argv[4], 0);
  FreeImage_Unload(image);
  return saved ? 0 : 2;
}
