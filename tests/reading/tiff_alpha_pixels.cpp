#include "reading/tiff_alpha_pixels.h"

#include <gtest/gtest.h>

#include "support/images.h"
#include "support/pillow.h"
#include "support/run.h"

namespace imbrix::test {

// The 4 x 2 pixels of the common fixture: opaque, clear, half and nearly
// clear alpha under colour and grey.
void writeRgbaPng(const std::string& directory) {
  runPillow(
      "im = Image.new('RGBA', (4, 2))\n"
      "im.putdata([(200,10,10,255), (200,10,10,0), (10,200,10,128), (10,10,200,1),\n"
      "            (60,60,60,255), (60,60,60,0), (60,60,60,128), (255,255,255,255)])\n"
      "im.save('rgba.png')\n"
      "Image.open('rgba.png').convert('LA').save('la.png')\n"
      "Image.open('rgba.png').convert('LA').save('la.tif')\n",
      directory);
}

// The pixels of the file's page `page`.
Rgba pillowReads(const std::string& file, const std::string& directory, int page) {
  const std::string script =
      "import sys\nfrom PIL import Image\n"
      "im = Image.open(sys.argv[1])\n"
      "im.seek(int(sys.argv[2]))\n"
      "print(im.convert('RGBA').tobytes().hex())";
  const std::string hex =
      runChecked({"/usr/bin/python3", "-c", script, file, std::to_string(page)}, directory);
  Rgba pixels;
  for (size_t at = 0; at + 8 <= hex.size(); at += 8) {
    Bytes pixel;
    for (size_t i = 0; i < 8; i += 2) {
      pixel.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(at + i, 2), nullptr, 16)));
    }
    pixels.push_back(pixel);
  }
  return pixels;
}

// What the library reads, palette and transparency table looked up.
Rgba libraryReads(FIBITMAP* image) {
  EXPECT_NE(image, nullptr);
  if (image == nullptr) return {};
  ImagePtr wide(FreeImage_ConvertTo32Bits(image));
  Rgba pixels;
  for (unsigned y = 0; y < FreeImage_GetHeight(wide.get()); ++y) {
    for (unsigned x = 0; x < FreeImage_GetWidth(wide.get()); ++x) {
      const Bytes bgra = pixelAt(wide.get(), x, y);
      pixels.push_back(
          {bgra[FI_RGBA_RED], bgra[FI_RGBA_GREEN], bgra[FI_RGBA_BLUE], bgra[FI_RGBA_ALPHA]});
    }
  }
  return pixels;
}

}  // namespace imbrix::test
