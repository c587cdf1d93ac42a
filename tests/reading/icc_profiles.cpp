#include "reading/icc_profiles.h"

#include "support/pillow.h"
#include "support/run.h"

namespace imbrix::test {

// Runs a Pillow script with `srgb` holding the bytes of an sRGB profile.
void runPillowWithProfile(const std::string& script, const std::string& directory) {
  runPillow(
      "from PIL import ImageCms\n"
      "srgb = ImageCms.ImageCmsProfile(ImageCms.createProfile('sRGB')).tobytes()\n" +
          script,
      directory);
}

// A 4 x 3 photo with an sRGB profile, as RGB in rgb.png and with alpha in
// rgba.png.
void writeProfiledPhotos(const std::string& directory) {
  runPillowWithProfile(
      "im = Image.new('RGBA', (4, 3))\n"
      "im.putdata([(i * 20, 255 - i * 10, i * 7, 255 - i * 20) for i in range(12)])\n"
      "im.save('rgba.png', icc_profile=srgb)\n"
      "im.convert('RGB').save('rgb.png', icc_profile=srgb)\n",
      directory);
}

// The length of the ICC profile Pillow finds in the file, 0 for none.
std::string profileLength(const TempDir& dir, const std::string& name) {
  return runChecked({"/usr/bin/python3", "-c",
                     "import sys\nfrom PIL import Image\n"
                     "print(len(Image.open(sys.argv[1]).info.get('icc_profile') or b''))",
                     name},
                    dir.path());
}

}  // namespace imbrix::test
