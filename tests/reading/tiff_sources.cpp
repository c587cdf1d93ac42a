#include "reading/tiff_sources.h"

#include "support/images.h"
#include "support/pillow.h"

namespace imbrix::test {

void writeSources(const TempDir& dir) {
  runPillow(
      "import random\n"
      "random.seed(5)\n"
      "im = Image.new('RGBA', (37, 21))\n"
      "im.putdata([(random.randrange(256), random.randrange(256), random.randrange(256),\n"
      "             random.choice([0, 17, 128, 255])) for _ in range(37 * 21)])\n"
      "im.save('rgba.png')\n"
      "im.convert('RGB').save('rgb.png')\n"
      "im.convert('LA').save('la.png')\n"
      "im.convert('L').save('l.png')\n",
      dir.path());
}

unsigned bppOf(const TempDir& dir, FREE_IMAGE_FORMAT format, const std::string& name) {
  const ImagePtr image = loadBack(format, dir.file(name));
  return image ? FreeImage_GetBPP(image.get()) : 0;
}

}  // namespace imbrix::test
