// Icons whose entries below 32 bits hide pixels with their AND mask, as
// icoutils, ImageMagick and classic Windows icons store them: every operation
// reads them as Pillow and ImageMagick show them, transparent where the mask
// is set and in the colour the entry stores there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "pages/page_fixtures.h"
#include "support/icon_file.h"
#include "support/images.h"
#include "support/pillow.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace imbrix::test {
namespace {

// A 16 x 16 PNG whose top-left 5 x 5 pixels are transparent, its others
// opaque in as many of these colours (R, G, B) as they go round.
void writeCutOutPng(const std::string& path, const std::vector<Bytes>& colours) {
  ImagePtr image = makeImage(16, 16, 32);
  for (unsigned y = 0; y < 16; ++y) {
    for (unsigned x = 0; x < 16; ++x) {
      const Bytes& rgb = colours[(x * 3 + y) % colours.size()];
      const bool hidden = x < 5 && y < 5;
      setPixel(image.get(), x, y, {rgb[2], rgb[1], rgb[0], BYTE(hidden ? 0 : 255)});
    }
  }
  saveFixture(FIF_PNG, image.get(), path);
}

std::vector<Bytes> manyColours(unsigned count) {
  std::vector<Bytes> colours;
  for (unsigned i = 0; i < count; ++i) {
    colours.push_back({BYTE(i * 37), BYTE(255 - i * 11), BYTE(i * 5 + 40)});
  }
  return colours;
}

// The RGBA bytes of a line of pillowPixels.
std::string pixelsOf(const std::string& line) { return line.substr(line.rfind(' ') + 1); }

// Every pixel of the file's first image as ImageMagick reads it, as RGBA hex.
std::string magickPixels(const TempDir& dir, const std::string& name) {
  const std::string bytes =
      runChecked({"/usr/bin/convert", name + "[0]", "-depth", "8", "rgba:-"}, dir.path());
  std::string hex;
  char digits[3];
  for (const char byte : bytes) {
    std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(byte));
    hex += digits;
  }
  return hex;
}

// The bytes of a line of pillowPixels, four a pixel.
Bytes rgbaOf(const std::string& line) {
  const std::string hex = pixelsOf(line);
  Bytes bytes;
  for (std::size_t at = 0; at + 1 < hex.size(); at += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(at, 2), nullptr, 16)));
  }
  return bytes;
}

struct ConvertCase {
  const char* what;
  std::vector<std::vector<std::string>> make;  // commands that write in.ico
  Bytes bytes;                                 // or its bytes
  unsigned convertedBpp;
  bool magickReads = true;  // ImageMagick refuses 16-bit entries
};

TEST(IconMasks, ConvertShowsWhatOtherReadersShow) {
  std::vector<ConvertCase> cases;
  for (const unsigned bpp : {1u, 4u, 8u, 16u, 24u}) {
    cases.push_back(
        {"entry made byte by byte", {}, iconFile({maskedIconEntry(16, bpp, 3)}), 32, bpp != 16});
  }
  const std::vector<std::string> icotool = {"/usr/bin/icotool", "-c", "-o", "in.ico"};
  auto withArguments = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), icotool.begin(), icotool.end());
    return arguments;
  };
  cases.push_back({"1-bit, icoutils", {withArguments({"-b", "1", "one.png"})}, {}, 32});
  cases.push_back({"4-bit, icoutils", {withArguments({"-b", "4", "few.png"})}, {}, 32});
  cases.push_back({"8-bit, icoutils", {withArguments({"-b", "8", "many.png"})}, {}, 32});
  cases.push_back({"24-bit, icoutils", {withArguments({"-b", "24", "many.png"})}, {}, 32});
  cases.push_back({"8-bit, ImageMagick",
                   {{"/usr/bin/convert", "many.png", "-type", "palettealpha", "in.ico"}},
                   {},
                   32});
  // Entries whose mask hides nothing, or whose alpha is their own, load as
  // they did.
  cases.push_back({"opaque 8-bit, icoutils", {withArguments({"-b", "8", "opaque.png"})}, {}, 8});
  cases.push_back({"32-bit, ImageMagick", {{"/usr/bin/convert", "many.png", "in.ico"}}, {}, 32});
  cases.push_back(
      {"PNG entry, Pillow",
       {{"/usr/bin/python3", "-c",
         "from PIL import Image\nImage.open('many.png').save('in.ico', sizes=[(16, 16)])"}},
       {},
       32});

  for (const ConvertCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.what << ", case " << &c - cases.data());
    TempDir dir;
    writeCutOutPng(dir.file("one.png"), {{200, 30, 40}});
    writeCutOutPng(dir.file("few.png"), {{200, 30, 40}, {10, 100, 250}, {0, 0, 0}});
    writeCutOutPng(dir.file("many.png"), manyColours(60));
    ImagePtr opaque = makePatternImage(16, 16, 8);
    saveFixture(FIF_PNG, opaque.get(), dir.file("opaque.png"));
    for (const std::vector<std::string>& command : c.make) runChecked(command, dir.path());
    if (c.make.empty()) writeFile(dir.file("in.ico"), asText(c.bytes));

    const RunResult run = runImbrix({"-fico", "-cpng", "in.ico", "out.png"}, dir.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
    ImagePtr out = loadBack(FIF_PNG, dir.file("out.png"));
    ASSERT_TRUE(out);
    EXPECT_EQ(FreeImage_GetBPP(out.get()), c.convertedBpp);
    const std::vector<std::string> seen = pillowPixels(dir, {"in.ico", "out.png"});
    ASSERT_EQ(seen.size(), 2u);
    if (c.magickReads) {
      EXPECT_EQ(magickPixels(dir, "in.ico"), pixelsOf(seen[0])) << "the oracles agree";
    }
    EXPECT_EQ(seen[1], seen[0]);
  }
}

// A masked 8-bit icon as ImageMagick writes it, and what Pillow shows of it.
struct MaskedIcon {
  explicit MaskedIcon(const TempDir& dir) {
    writeCutOutPng(dir.file("many.png"), manyColours(60));
    runChecked({"/usr/bin/convert", "many.png", "-type", "palettealpha", "in.ico"}, dir.path());
    seen = pillowPixels(dir, {"in.ico"}).at(0);
  }
  std::string seen;
};

TEST(IconMasks, AlphaSplitAndJoinTakeTheMaskAsAlpha) {
  TempDir dir;
  const MaskedIcon icon(dir);
  const Bytes rgba = rgbaOf(icon.seen);

  const RunResult split = runImbrix({"-fico", "-s", "in.ico", "c.ico", "a.ico"}, dir.path());
  EXPECT_EQ(split.exitCode, 0);
  EXPECT_EQ(split.out, "");
  ImagePtr colour = loadBack(FIF_ICO, dir.file("c.ico"));
  ImagePtr alpha = loadBack(FIF_ICO, dir.file("a.ico"));
  ASSERT_TRUE(colour && alpha);
  ASSERT_EQ(FreeImage_GetBPP(colour.get()), 24u);
  ASSERT_EQ(FreeImage_GetBPP(alpha.get()), 8u);
  Bytes bgr, alphas;
  for (std::size_t at = 0; at < rgba.size(); at += 4) {
    bgr.insert(bgr.end(), {rgba[at + 2], rgba[at + 1], rgba[at]});
    alphas.push_back(rgba[at + 3]);
  }
  EXPECT_EQ(pixelRows(colour.get()), bgr) << "the colours kept where the mask is set";
  EXPECT_EQ(pixelRows(alpha.get()), alphas);

  const RunResult join = runImbrix({"-fico", "-j", "c.ico", "a.ico", "j.ico"}, dir.path());
  EXPECT_EQ(join.exitCode, 0);
  EXPECT_EQ(join.out, "");
  EXPECT_EQ(pillowPixels(dir, {"j.ico"}).at(0), icon.seen);

  // The icon writer keeps transparency at 32 bits only.
  const RunResult convert = runImbrix({"-fico", "-cico", "in.ico", "r.ico"}, dir.path());
  EXPECT_EQ(convert.exitCode, 0);
  EXPECT_EQ(convert.out, "");
  EXPECT_EQ(pillowPixels(dir, {"r.ico"}).at(0), icon.seen);
  EXPECT_EQ(FreeImage_GetBPP(loadBack(FIF_ICO, dir.file("r.ico")).get()), 32u);
}

TEST(IconMasks, PageSplitAndAppendKeepTheEntriesBytes) {
  TempDir dir;
  const MaskedIcon icon(dir);
  const std::vector<Bytes> entry = iconEntryData(dir.file("in.ico"));
  ASSERT_EQ(entry.size(), 1u);

  const RunResult split = runImbrix({"-fico", "-m", "in.ico", "p", ".ico"}, dir.path());
  EXPECT_EQ(split.exitCode, 0);
  EXPECT_EQ(split.out, "");
  EXPECT_EQ(readFile(dir.file("p0-16x16-8.ico")), readFile(dir.file("in.ico")));

  writeFile(dir.file("pages.ico"), readFile(dir.file("in.ico")));
  const RunResult append = runImbrix({"-fico", "-a", "pages.ico", "in.ico"}, dir.path());
  EXPECT_EQ(append.exitCode, 0);
  EXPECT_EQ(append.out, "");
  EXPECT_EQ(iconEntryData(dir.file("pages.ico")), (std::vector<Bytes>{entry[0], entry[0]}));
}

// A 32 x 32 sheet of 16 x 16 cells, written by icoutils at 8 bits: the
// bottom-right cell transparent throughout, the top-left one in its corner.
void writeIconSheet(const TempDir& dir) {
  ImagePtr image = makePatternImage(32, 32, 32);
  const std::vector<Bytes> colours = manyColours(60);
  for (unsigned y = 0; y < 32; ++y) {
    for (unsigned x = 0; x < 32; ++x) {
      const Bytes& rgb = colours[(x * 3 + y) % colours.size()];
      const bool hidden = (x < 5 && y < 5) || (x >= 16 && y >= 16);
      setPixel(image.get(), x, y, hidden ? Bytes{0, 0, 0, 0} : Bytes{rgb[2], rgb[1], rgb[0], 255});
    }
  }
  saveFixture(FIF_PNG, image.get(), dir.file("sheet.png"));
  runChecked({"/usr/bin/icotool", "-c", "-b", "8", "-o", "sheet.ico", "sheet.png"}, dir.path());
}

// The RGBA bytes of the w x h rectangle at (left, top) of an image `width`
// pixels wide.
Bytes rgbaRectangle(const Bytes& rgba, unsigned width, unsigned left, unsigned top, unsigned w,
                    unsigned h) {
  Bytes rectangle;
  for (unsigned y = top; y < top + h; ++y) {
    const auto row =
        rgba.begin() + static_cast<std::ptrdiff_t>((std::size_t{y} * width + left) * 4);
    rectangle.insert(rectangle.end(), row, row + static_cast<std::ptrdiff_t>(w) * 4);
  }
  return rectangle;
}

TEST(IconMasks, TileSplitAndInsertKeepTheTransparency) {
  TempDir dir;
  writeIconSheet(dir);
  const Bytes sheet = rgbaOf(pillowPixels(dir, {"sheet.ico"}).at(0));

  const RunResult split =
      runImbrix({"-fico", "-t", "-w16", "-h16", "sheet.ico", "t", ".ico"}, dir.path());
  EXPECT_EQ(split.exitCode, 0);
  EXPECT_EQ(split.out, "");
  EXPECT_EQ(dir.entries(),
            (std::set<std::string>{"sheet.png", "sheet.ico", "t0.ico", "t1.ico", "t2.ico"}));
  EXPECT_EQ(rgbaOf(pillowPixels(dir, {"t0.ico"}).at(0)), rgbaRectangle(sheet, 32, 0, 0, 16, 16));

  // An opaque tile, read at its own depth, goes into the transparent cell.
  ImagePtr tile = makePatternImage(16, 16, 8);
  saveFixture(FIF_PNG, tile.get(), dir.file("tile.png"));
  runChecked({"/usr/bin/icotool", "-c", "-b", "8", "-o", "tile.ico", "tile.png"}, dir.path());
  const Bytes tilePixels = rgbaOf(pillowPixels(dir, {"tile.ico"}).at(0));
  const RunResult insert =
      runImbrix({"-fico", "-i", "-w16", "-h16", "-c2", "sheet.ico", "tile.ico"}, dir.path());
  EXPECT_EQ(insert.exitCode, 0);
  EXPECT_EQ(insert.out, "");
  const Bytes rebuilt = rgbaOf(pillowPixels(dir, {"sheet.ico"}).at(0));
  EXPECT_EQ(rgbaRectangle(rebuilt, 32, 16, 16, 16, 16), tilePixels);
  EXPECT_EQ(rgbaRectangle(rebuilt, 32, 0, 0, 32, 16), rgbaRectangle(sheet, 32, 0, 0, 32, 16));

  // A tile with transparency does not go into an opaque sheet, which would
  // lose it.
  writeFile(dir.file("opaque.ico"), readFile(dir.file("tile.ico")));
  const std::string before = readFile(dir.file("opaque.ico"));
  const RunResult refused =
      runImbrix({"-fico", "-i", "-w16", "-h16", "-c2", "opaque.ico", "t0.ico"}, dir.path());
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_EQ(refused.out, "Error: Image BPPs do not match\n");
  EXPECT_EQ(readFile(dir.file("opaque.ico")), before);
}

}  // namespace
}  // namespace imbrix::test
