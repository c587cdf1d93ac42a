// ICC profiles go with the image through every operation, into every format
// that holds one: PNG's iCCP chunk, TIFF's field and a bitmap's V5 header.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reading/icc_profiles.h"
#include "support/pillow.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace imbrix::test {
namespace {

// The profile of the file as Pillow and as ImageMagick find it, as their
// lengths: both must see the whole profile the source carries. Pillow reads
// no bitmap's profile.
void expectProfileKept(const TempDir& dir, const std::string& name, const std::string& length) {
  SCOPED_TRACE(name);
  if (name.find(".bmp") == std::string::npos) {
    EXPECT_EQ(profileLength(dir, name), length + "\n");
  }
  const RunResult extracted =
      runProgram({"/usr/bin/convert", name + "[0]", "icc:-"}, dir.path());
  EXPECT_EQ(extracted.exitCode, 0);
  EXPECT_EQ(std::to_string(extracted.out.size()), length);
  if (name.find(".png") != std::string::npos) {
    const RunResult checked = runProgram({"/usr/bin/pngcheck", "-v", name}, dir.path());
    EXPECT_EQ(checked.exitCode, 0) << checked.out;
    EXPECT_NE(checked.out.find("chunk iCCP"), std::string::npos) << checked.out;
  }
}

TEST(IccProfilesKept, ConversionsToEveryFormatThatHoldsOne) {
  const struct {
    std::vector<std::string> from;  // how the source is made from rgb.png or rgba.png
    const char* source;
    const char* sourceFormat;
  } sources[] = {
      {{}, "rgb.png", "-fpng"},
      {{}, "rgba.png", "-fpng"},
      // A bitmap with a V5 profile, as ImageMagick writes one.
      {{"/usr/bin/convert", "rgba.png", "profiled.bmp"}, "profiled.bmp", "-fbmp"},
  };
  for (const auto& source : sources) {
    for (const char* target : {"png", "tif", "bmp"}) {
      SCOPED_TRACE(std::string(source.source) + " to " + target);
      TempDir dir;
      writeProfiledPhotos(dir.path());
      if (!source.from.empty()) runChecked(source.from, dir.path());
      const std::string length = profileLength(dir, "rgb.png");
      const std::string out = std::string("out.") + target;
      const RunResult run =
          runImbrix({source.sourceFormat, std::string("-c") + target, source.source, out},
                    dir.path());
      ASSERT_EQ(run.exitCode, 0);
      EXPECT_EQ(run.out, "");
      expectProfileKept(dir, out, length.substr(0, length.size() - 1));
      EXPECT_EQ(pillowPixels(dir, {out}), pillowPixels(dir, {source.source}));
      // The tool reads its own bitmap's profile back.
      if (std::string(target) == "bmp") {
        ASSERT_EQ(runImbrix({"-fbmp", "-cpng", out, "back.png"}, dir.path()).exitCode, 0);
        expectProfileKept(dir, "back.png", length.substr(0, length.size() - 1));
      }
    }
  }
}

TEST(IccProfilesKept, AlphaSplitJoinAndTiles) {
  TempDir dir;
  writeProfiledPhotos(dir.path());
  std::string length = profileLength(dir, "rgba.png");
  length.pop_back();
  ASSERT_EQ(runImbrix({"-fpng", "-s", "rgba.png", "colour.png", "alpha.png"}, dir.path()).exitCode, 0);
  expectProfileKept(dir, "colour.png", length);
  // The alpha file is grey: an RGB profile does not describe it.
  EXPECT_EQ(profileLength(dir, "alpha.png"), "0\n");

  ASSERT_EQ(runImbrix({"-fpng", "-j", "colour.png", "alpha.png", "joined.png"}, dir.path()).exitCode,
            0);
  expectProfileKept(dir, "joined.png", length);

  ASSERT_EQ(runImbrix({"-fpng", "-t", "-w2", "-h3", "rgba.png", "tile_", ".png"}, dir.path()).exitCode,
            0);
  expectProfileKept(dir, "tile_0.png", length);
  expectProfileKept(dir, "tile_1.png", length);

  // A sheet that grows keeps its profile.
  ASSERT_EQ(runImbrix({"-fpng", "-i", "-w2", "-h3", "-c0", "tile_0.png", "tile_1.png"}, dir.path())
                .exitCode,
            0);
  expectProfileKept(dir, "tile_0.png", length);
  EXPECT_EQ(pillowPixels(dir, {"tile_0.png"}), pillowPixels(dir, {"rgba.png"}));
}

}  // namespace
}  // namespace imbrix::test
