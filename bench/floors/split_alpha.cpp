// Floor of the alpha split: load, convert to 24 bits, take the alpha
// channel, two saves.
#include <FreeImage.h>

#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 5) return 1;
  const auto format = static_cast<FREE_IMAGE_FORMAT>(std::atoi(argv[1]));
  FIBITMAP* image = FreeImage_Load(format, argv[2], 0);
  if (image == nullptr) return 2;
  FIBITMAP* colour = FreeImage_ConvertTo24Bits(image);
  FIBITMAP* alpha = FreeImage_GetChannel(image, FICC_ALPHA);
  const bool saved =
      FreeImage_Save(format, colour, argv[3], 0) && FreeImage_Save(format, alpha, argv[4], 0);
  FreeImage_Unload(alpha);
  FreeImage_Unload(colour);
  FreeImage_Unload(image);
  return saved ? 0 : 2;
}
