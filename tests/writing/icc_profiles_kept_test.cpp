// ICC profiles go with the image through every operation, into every format
// that holds one: PNG's iCCP chunk, TIFF's field and a bitmap's V5 header.
#include <gtest/gtest.h>

#include <sstream>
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

// Each entry of an icon as "<width>x<height> png <profile length>" or
// "<width>x<height> bmp", as Pillow reads it; each PNG entry is also written
// out as <icon>.<index>.png for pngcheck.
std::string iconEntries(const TempDir& dir, const std::string& icon) {
  return runChecked({"/usr/bin/python3", "-c",
                     "import io, struct, sys\nfrom PIL import Image\n"
                     "data = open(sys.argv[1], 'rb').read()\n"
                     "for i in range(struct.unpack('<H', data[4:6])[0]):\n"
                     "    w, h, _, _, _, _, size, at = struct.unpack('<BBBBHHII', data[6 + 16 * i:22 + 16 * i])\n"
                     "    entry = data[at:at + size]\n"
                     "    kind = 'bmp'\n"
                     "    if entry[:4] == b'\\x89PNG':\n"
                     "        open('%s.%d.png' % (sys.argv[1], i), 'wb').write(entry)\n"
                     "        profile = Image.open(io.BytesIO(entry)).info.get('icc_profile') or b''\n"
                     "        kind = 'png %d' % len(profile)\n"
                     "    print('%dx%d %s' % (w or 256, h or 256, kind))\n",
                     icon},
                    dir.path());
}

// A 256-pixel RGBA photo with a profile in big.png, the same as a grey image
// in grey.tif and at 16 pixels in small.png, and pngs.ico: entries stored as PNG of 256 and 48 pixels,
// each with its iCCP chunk, as large icons hold them.
void writeProfiledIconSources(const TempDir& dir) {
  runPillowWithProfile(
      "import io, struct\n"
      "big = Image.new('RGBA', (256, 256))\n"
      "big.putdata([(x, y, (x * y) % 251, 255 - x // 2) for y in range(256) for x in range(256)])\n"
      "big.save('big.png', icc_profile=srgb)\n"
      "big.resize((16, 16)).save('small.png', icc_profile=srgb)\n"
      "big.convert('L').save('grey.tif', icc_profile=srgb)\n"
      "entries = []\n"
      "for size in (256, 48):\n"
      "    stream = io.BytesIO()\n"
      "    big.resize((size, size)).save(stream, 'png', icc_profile=srgb)\n"
      "    entries.append((size, stream.getvalue()))\n"
      "head = struct.pack('<HHH', 0, 1, len(entries))\n"
      "at = 6 + 16 * len(entries)\n"
      "body = b''\n"
      "for size, data in entries:\n"
      "    head += struct.pack('<BBBBHHII', size % 256, size % 256, 0, 0, 1, 32, len(data), at)\n"
      "    at += len(data)\n"
      "    body += data\n"
      "open('pngs.ico', 'wb').write(head + body)\n",
      dir.path());
  ASSERT_EQ(iconEntries(dir, "pngs.ico"), "256x256 png 588\n48x48 png 588\n");
}

// An icon entry stored as PNG keeps the image's profile; one stored as a
// bitmap has no place for it.
TEST(IccProfilesKept, IconEntriesStoredAsPng) {
  const struct {
    const char* what;
    std::vector<std::vector<std::string>> runs;
    const char* icon;
    const char* entries;
    const char* source;  // whose pixels the icon's first entry shows
  } cases[] = {
      {"a PNG converted", {{"-fpng", "-cico", "big.png", "out.ico"}}, "out.ico", "256x256 png 588\n",
       "big.png"},
      {"an icon of PNG entries converted", {{"-fico", "-cico", "pngs.ico", "out.ico"}}, "out.ico",
       "256x256 png 588\n", "pngs.ico"},
      {"a page of such an icon", {{"-fico", "-m", "pngs.ico", "page_", ".ico"}},
       "page_1-48x48-32.ico", "48x48 png 588\n", nullptr},
      {"a page appended to a bitmap icon",
       {{"-fpng", "-cico", "small.png", "book.ico"}, {"-fico", "-a", "book.ico", "pngs.ico"}},
       "book.ico", "16x16 bmp\n256x256 png 588\n", "pngs.ico"},
      // libpng refuses an RGB profile on a grey image: the entry is still a
      // PNG, without the profile, and nothing is said.
      {"a grey image with a colour profile", {{"-ftif", "-cico", "grey.tif", "out.ico"}}, "out.ico",
       "256x256 png 0\n", "grey.tif"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeProfiledIconSources(dir);
    for (const std::vector<std::string>& arguments : c.runs) {
      const RunResult run = runImbrix(arguments, dir.path());
      ASSERT_EQ(run.exitCode, 0);
      EXPECT_EQ(run.out, "");
    }
    const std::string entries = iconEntries(dir, c.icon);
    EXPECT_EQ(entries, c.entries);
    std::istringstream lines(entries);
    int index = 0;
    for (std::string line; std::getline(lines, line); ++index) {
      if (line.find(" png ") == std::string::npos) continue;
      const std::string entry = std::string(c.icon) + "." + std::to_string(index) + ".png";
      const RunResult checked = runProgram({"/usr/bin/pngcheck", "-v", entry}, dir.path());
      EXPECT_EQ(checked.exitCode, 0) << checked.out;
      EXPECT_EQ(checked.out.find("chunk iCCP") != std::string::npos,
                line.find(" png 0") == std::string::npos)
          << checked.out;
    }
    // Pillow shows an icon's largest entry, ImageMagick its first.
    if (c.source == nullptr) continue;
    EXPECT_EQ(pillowPixels(dir, {c.icon}), pillowPixels(dir, {c.source}));
    if (index == 1) {
      EXPECT_EQ(imageMagickPixels(dir, c.icon), imageMagickPixels(dir, c.source));
    }
  }
}

}  // namespace
}  // namespace imbrix::test
