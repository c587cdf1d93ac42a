// Images whose ICC profile libpng refuses to write, as libvips and Pillow
// make them: the PNG is saved without it, with the pixels that Pillow reads,
// and a sound profile goes with the image.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "reading/icc_profiles.h"
#include "support/pillow.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace imbrix::test {
namespace {

// libpng refuses to write these profiles, each for what its message says;
// the image is saved without it.
TEST(IccProfilePngSave, ProfileLibpngRefusesIsLeftOut) {
  const struct {
    const char* what;
    const char* name;
  } refused[] = {
      {"RGB color space not permitted on grayscale PNG", "grey.tif"},
      {"length does not match profile: cut short", "short.tif"},
      {"length does not match profile: padded", "padded.tif"},
      {"too short", "junk.tif"},
  };
  TempDir dir;
  writeProfiledPhotos(dir.path());
  // libvips keeps the photo's RGB profile on the grey image it makes.
  runChecked({"/usr/bin/vips", "colourspace", "rgb.png", "grey.tif", "b-w"}, dir.path());
  runPillowWithProfile(
      "im = Image.open('rgb.png')\n"
      "im.save('short.tif', icc_profile=srgb[:300])\n"
      "im.save('padded.tif', icc_profile=srgb + bytes(12))\n"
      "im.save('junk.tif', icc_profile=b'not a profile at all')\n",
      dir.path());
  for (const auto& file : refused) {
    SCOPED_TRACE(file.what);
    ASSERT_NE(profileLength(dir, file.name), "0\n");
    const RunResult convert = runImbrix({"-ftif", "-cpng", file.name, "out.png"}, dir.path());
    EXPECT_EQ(convert.exitCode, 0);
    EXPECT_EQ(convert.out, "");
    EXPECT_EQ(profileLength(dir, "out.png"), "0\n");
    const std::vector<std::string> pixels = pillowPixels(dir, {file.name, "out.png"});
    ASSERT_EQ(pixels.size(), 2u);
    EXPECT_EQ(pixels[1], pixels[0]);
  }

  // A save that fails all the same (a full disk) reports as any other
  // failed save does, with no line about the profile.
  const RunResult full =
      runImbrix({"-ftif", "-cpng", "short.tif", "full.png"}, dir.path(), RunLimits{0});
  EXPECT_EQ(full.exitCode, 2);
  EXPECT_EQ(full.out, "Error: Failed to save full.png\n");
  EXPECT_EQ(dir.entries().count("full.png"), 0u);

  // A sound profile goes with the image.
  runChecked({"/usr/bin/vips", "copy", "rgb.png", "sound.tif"}, dir.path());
  const RunResult sound = runImbrix({"-ftif", "-cpng", "sound.tif", "sound.png"}, dir.path());
  EXPECT_EQ(sound.exitCode, 0);
  EXPECT_EQ(sound.out, "");
  EXPECT_EQ(profileLength(dir, "sound.png"), profileLength(dir, "sound.tif"));
}

}  // namespace
}  // namespace imbrix::test
