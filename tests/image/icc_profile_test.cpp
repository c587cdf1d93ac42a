// Images that carry an ICC profile, as libvips, ghostscript and Pillow write
// them: every save shows the pixels that Pillow reads, a sound profile goes
// with the image and one that libpng refuses is left out of a PNG.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/pillow.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace imbrix::test {
namespace {

void runPillow(const std::string& script, const std::string& directory) {
  runChecked({"/usr/bin/python3", "-c",
              "from PIL import Image, ImageCms\n"
              "srgb = ImageCms.ImageCmsProfile(ImageCms.createProfile('sRGB')).tobytes()\n" +
                  script},
             directory);
}

// A 4 x 3 photo with an sRGB profile, as RGB in rgb.png and with alpha in
// rgba.png.
void writeProfiledPhotos(const std::string& directory) {
  runPillow(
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

struct VipsTiff {
  const char* name;
  std::vector<std::string> made;  // the vips command line
  const char* source;             // the PNG it was made from
  const char* page;               // what -m names its page
};

// libvips stores the profile of the image it was given in every TIFF it
// writes. The library's reader leaves an empty EXIF table on such an image,
// which the TIFF save's look at the EXIF tags read past.
TEST(IccProfileTiffs, LibvipsTiffsConvertSplitAndAppend) {
  const VipsTiff tiffs[] = {
      {"rgb8.tif", {"/usr/bin/vips", "copy", "rgb.png", "rgb8.tif"}, "rgb.png", "p0-4x3-24.tif"},
      {"rgba8.tif", {"/usr/bin/vips", "copy", "rgba.png", "rgba8.tif"}, "rgba.png",
       "p0-4x3-32.tif"},
      {"rgb16.tif", {"/usr/bin/vips", "colourspace", "rgb.png", "rgb16.tif", "rgb16"}, "rgb.png",
       "p0-4x3-48.tif"},
      {"rgba16.tif", {"/usr/bin/vips", "colourspace", "rgba.png", "rgba16.tif", "rgb16"},
       "rgba.png", "p0-4x3-64.tif"},
  };
  for (const VipsTiff& tiff : tiffs) {
    SCOPED_TRACE(tiff.name);
    TempDir dir;
    writeProfiledPhotos(dir.path());
    runChecked(tiff.made, dir.path());
    ASSERT_NE(profileLength(dir, tiff.name), "0\n");
    const std::string photo = pillowPixels(dir, {tiff.source})[0];

    const RunResult convert = runImbrix({"-ftif", "-ctif", tiff.name, "out.tif"}, dir.path());
    EXPECT_EQ(convert.exitCode, 0);
    EXPECT_EQ(convert.out, "");
    const RunResult split = runImbrix({"-ftif", "-m", tiff.name, "p", ".tif"}, dir.path());
    EXPECT_EQ(split.exitCode, 0);
    EXPECT_EQ(split.out, "");
    writeFile(dir.file("album.tif"), readFile(dir.file(tiff.name)));
    const RunResult append = runImbrix({"-ftif", "-a", "album.tif", tiff.name}, dir.path());
    EXPECT_EQ(append.exitCode, 0);
    EXPECT_EQ(append.out, "");

    EXPECT_EQ(dir.entries(), (std::set<std::string>{"rgb.png", "rgba.png", tiff.name, "out.tif",
                                                    tiff.page, "album.tif"}));
    EXPECT_EQ(pillowPixels(dir, {"out.tif", tiff.page}),
              (std::vector<std::string>{photo, photo}));
    EXPECT_EQ(pillowPagePixels(dir, "album.tif"), (std::vector<std::string>{photo, photo}));
  }
}

// ghostscript writes its own profile into every page; -m takes a page out and
// -a puts it back.
TEST(IccProfileTiffs, GhostscriptPagesAppendBack) {
  const struct {
    const char* device;
    const char* firstPage;
  } outputs[] = {
      {"tiff24nc", "p0-4x3-24.tif"},
      {"tiffgray", "p0-4x3-8.tif"},
      {"tiffscaled", "p0-4x3-1.tif"},
  };
  for (const auto& output : outputs) {
    SCOPED_TRACE(output.device);
    TempDir dir;
    writeFile(dir.file("doc.ps"),
              "%!PS\n<< /PageSize [4 3] >> setpagedevice\n"
              "1 0 0 setrgbcolor 0 0 2 3 rectfill 0 0 1 setrgbcolor 2 0 2 3 rectfill showpage\n"
              "0 1 0 setrgbcolor 0 0 4 3 rectfill showpage\n");
    runChecked({"/usr/bin/gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER",
                std::string("-sDEVICE=") + output.device, "-r72", "-sOutputFile=doc.tif", "doc.ps"},
               dir.path());
    ASSERT_NE(profileLength(dir, "doc.tif"), "0\n");
    const std::vector<std::string> pages = pillowPagePixels(dir, "doc.tif");
    ASSERT_EQ(pages.size(), 2u);

    const RunResult split = runImbrix({"-ftif", "-m", "doc.tif", "p", ".tif"}, dir.path());
    EXPECT_EQ(split.exitCode, 0);
    EXPECT_EQ(split.out, "");
    const RunResult append = runImbrix({"-ftif", "-a", "doc.tif", output.firstPage}, dir.path());
    EXPECT_EQ(append.exitCode, 0);
    EXPECT_EQ(append.out, "");
    EXPECT_EQ(pillowPagePixels(dir, "doc.tif"),
              (std::vector<std::string>{pages[0], pages[1], pages[0]}));
  }
}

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
  runPillow(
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
  const RunResult full = runImbrix({"-ftif", "-cpng", "short.tif", "full.png"}, dir.path(),
                                   RunLimits{0});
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
