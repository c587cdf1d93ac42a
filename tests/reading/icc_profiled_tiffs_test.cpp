// TIFFs that carry an ICC profile, as libvips and ghostscript write them:
// every save shows the pixels that Pillow reads, the profile going with the
// image.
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
      {"rgba8.tif",
       {"/usr/bin/vips", "copy", "rgba.png", "rgba8.tif"},
       "rgba.png",
       "p0-4x3-32.tif"},
      {"rgb16.tif",
       {"/usr/bin/vips", "colourspace", "rgb.png", "rgb16.tif", "rgb16"},
       "rgb.png",
       "p0-4x3-48.tif"},
      {"rgba16.tif",
       {"/usr/bin/vips", "colourspace", "rgba.png", "rgba16.tif", "rgb16"},
       "rgba.png",
       "p0-4x3-64.tif"},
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
    EXPECT_EQ(pillowPixels(dir, {"out.tif", tiff.page}), (std::vector<std::string>{photo, photo}));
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

}  // namespace
}  // namespace imbrix::test
