// Floor of the alpha join: two loads, convert to 32 bits, set the alpha
// channel, one save.
#include <FreeImage.h>

#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 5) return 1;
  const auto format = static_cast<FREE_IMAGE_FORMAT>(std::atoi(argv[1]));
  FIBITMAP* colour = FreeImage_Load(format, argv[2], 0);
  FIBITMAP* alpha = FreeImage_Load(format, argv[3], 0);
  if (colour == nullptr || alpha == nullptr) return 2;
  FIBITMAP* joined = FreeImage_ConvertTo32Bits(colour);
  const bool saved =
      FreeImage_SetChannel(joined, alpha, FICC_ALPHA) && FreeImage_Save(format, joined, argv[4], 0);
  FreeImage_Unload(joined);
  FreeImage_Unload(alpha);
  FreeImage_Unload(colour);
  return saved ? 0 : 2;
}
