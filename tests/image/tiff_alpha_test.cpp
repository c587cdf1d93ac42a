// TIFF files with alpha as other software writes them, and the files with
// transparency that the tool writes: every operation shows the pixels that
// Pillow and ImageMagick read, and the tool's files open in both.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/images.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace imbrix::test {
namespace {

// Each pixel as red, green, blue and alpha, top row first.
using Rgba = std::vector<Bytes>;

void runPillow(const std::string& script, const std::string& directory) {
  runChecked({"/usr/bin/python3", "-c", "from PIL import Image\n" + script}, directory);
}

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
Rgba pillowReads(const std::string& file, const std::string& directory, int page = 0) {
  const std::string hex = runChecked({"/usr/bin/python3", "-c",
                                      "import sys\nfrom PIL import Image\n"
                                      "im = Image.open(sys.argv[1])\n"
                                      "im.seek(int(sys.argv[2]))\n"
                                      "print(im.convert('RGBA').tobytes().hex())",
                                      file, std::to_string(page)},
                                     directory);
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

// The pixels of a TIFF as the tool reads it: converted by it to a PNG, which
// must hold a 32-bit image.
Rgba imbrixReads(const std::string& file, const std::string& directory) {
  const RunResult run = runImbrix({"-ftif", "-cpng", file, file + ".png"}, directory);
  EXPECT_EQ(run.exitCode, 0) << run.out;
  ImagePtr image = loadBack(FIF_PNG, directory + "/" + file + ".png");
  EXPECT_TRUE(image && FreeImage_GetBPP(image.get()) == 32) << file;
  return libraryReads(image.get());
}

Rgba invertedGrey(Rgba pixels) {
  for (Bytes& pixel : pixels) {
    for (size_t i = 0; i < 3; ++i) pixel[i] = static_cast<std::uint8_t>(255 - pixel[i]);
  }
  return pixels;
}

struct ReadCase {
  const char* what;
  std::vector<std::vector<std::string>> make;  // commands that write in.tif from the fixtures
  const char* oracle;                          // the file whose pixels Pillow reads as expected
  bool minIsWhite = false;
};

// FreeImage put the alpha of 16-bit grey in blue, kept one alpha per grey
// level at 8 bits, and kept associated alpha premultiplied.
TEST(TiffAlphaReads, ConvertShowsWhatOtherReadersShow) {
  const ReadCase cases[] = {
      {"8-bit grey and alpha, Pillow", {{"/bin/cp", "la.tif", "in.tif"}}, "la.tif"},
      {"8-bit grey and alpha, ImageMagick", {{"/usr/bin/convert", "la.png", "in.tif"}}, "la.tif"},
      {"16-bit grey and alpha, ImageMagick",
       {{"/usr/bin/convert", "la.png", "-depth", "16", "in.tif"}},
       "la.png"},
      {"16-bit grey and alpha in tiles",
       {{"/usr/bin/convert", "la.png", "-depth", "16", "-define", "tiff:tile-geometry=16x16",
         "in.tif"}},
       "la.png"},
      {"8-bit grey and alpha, one plane each",
       {{"/usr/bin/tiffcp", "-p", "separate", "la.tif", "in.tif"}},
       "la.tif"},
      {"8-bit grey and alpha, min-is-white",
       {{"/bin/cp", "la.tif", "in.tif"}, {"/usr/bin/tiffset", "-s", "262", "0", "in.tif"}},
       "la.tif",
       true},
      {"16-bit grey and alpha, min-is-white",
       {{"/usr/bin/convert", "la.png", "-depth", "16", "-compress", "none", "in.tif"},
        {"/usr/bin/tiffset", "-s", "262", "0", "in.tif"}},
       "la.png",
       true},
      {"associated alpha",
       {{"/usr/bin/convert", "rgba.png", "-define", "tiff:alpha=associated", "in.tif"}},
       "in.tif"},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeRgbaPng(dir.path());
    for (const std::vector<std::string>& command : c.make) runChecked(command, dir.path());
    const Rgba expected = c.minIsWhite ? invertedGrey(pillowReads(c.oracle, dir.path()))
                                       : pillowReads(c.oracle, dir.path());

    const RunResult run = runImbrix({"-ftif", "-cpng", "in.tif", "out.png"}, dir.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
    ImagePtr out = loadBack(FIF_PNG, dir.file("out.png"));
    ASSERT_TRUE(out);
    EXPECT_EQ(FreeImage_GetBPP(out.get()), 32u);
    EXPECT_EQ(libraryReads(out.get()), expected);
  }
}

TEST(TiffAlphaReads, EveryOperationReadsThePagesSo) {
  TempDir dir;
  writeRgbaPng(dir.path());
  runChecked({"/usr/bin/convert", "rgba.png", "-define", "tiff:alpha=associated", "assoc.tif"},
             dir.path());
  runChecked({"/usr/bin/convert", "la.png", "-depth", "16", "la16.tif"}, dir.path());
  const Rgba grey = pillowReads("la.tif", dir.path());
  const Rgba colour = pillowReads("assoc.tif", dir.path());

  // The alpha split takes 32-bit images only.
  const RunResult split = runImbrix({"-ftif", "-s", "la.tif", "c.tif", "a.tif"}, dir.path());
  EXPECT_EQ(split.exitCode, 0);
  EXPECT_EQ(split.out, "");
  ImagePtr alpha = loadBack(FIF_TIFF, dir.file("a.tif"));
  ASSERT_TRUE(alpha);
  Bytes alphas;
  for (const Bytes& pixel : grey) alphas.push_back(pixel[3]);
  EXPECT_EQ(pixelRows(alpha.get()), alphas);

  const RunResult tiles =
      runImbrix({"-ftif", "-t", "-w2", "-h2", "assoc.tif", "t", ".tif"}, dir.path());
  EXPECT_EQ(tiles.exitCode, 0);
  EXPECT_EQ(tiles.out, "");
  EXPECT_EQ(libraryReads(loadBack(FIF_TIFF, dir.file("t1.tif")).get()),
            (Rgba{colour[2], colour[3], colour[6], colour[7]}));

  // Page files are named at the depth of the page as read, 32 bits, and hold
  // the page as it is, which the tool reads back as that 32-bit image.
  // Pillow reads no 16-bit grey and alpha, in the page file as in the file.
  runChecked({"/usr/bin/tiffcp", "la.tif", "assoc.tif", "la16.tif", "pages.tif"}, dir.path());
  const RunResult pages = runImbrix({"-ftif", "-m", "pages.tif", "p", ".tif"}, dir.path());
  EXPECT_EQ(pages.exitCode, 0);
  EXPECT_EQ(pages.out, "");
  EXPECT_EQ(pillowReads("p0-4x2-32.tif", dir.path()), grey);
  EXPECT_EQ(pillowReads("p1-4x2-32.tif", dir.path()), colour);
  EXPECT_EQ(imbrixReads("p0-4x2-32.tif", dir.path()), grey);
  EXPECT_EQ(imbrixReads("p1-4x2-32.tif", dir.path()), colour);
  EXPECT_EQ(imbrixReads("p2-4x2-32.tif", dir.path()), grey);

  // A 16-bit page stays at 16 bits, its colours straight within rounding.
  runChecked({"/usr/bin/convert", "rgba.png", "-depth", "16", "-define", "tiff:alpha=associated",
              "assoc16.tif"},
             dir.path());
  const RunResult wide = runImbrix({"-ftif", "-m", "assoc16.tif", "w", ".tif"}, dir.path());
  EXPECT_EQ(wide.exitCode, 0);
  EXPECT_EQ(wide.out, "");
  const Rgba straight = pillowReads("rgba.png", dir.path());
  const Rgba page = imbrixReads("w0-4x2-64.tif", dir.path());
  ASSERT_EQ(page.size(), straight.size());
  for (size_t i = 0; i < page.size(); ++i) {
    if (straight[i][3] == 0) continue;
    for (size_t channel = 0; channel < 4; ++channel) {
      EXPECT_NEAR(page[i][channel], straight[i][channel], 1) << "pixel " << i;
    }
  }

  const RunResult append = runImbrix({"-ftif", "-a", "pages.tif", "la.tif"}, dir.path());
  EXPECT_EQ(append.exitCode, 0);
  EXPECT_EQ(append.out, "");
  EXPECT_EQ(pillowReads("pages.tif", dir.path(), 3), grey);
}

// What libtiff's own tool reports of the file, "Warning" lines included.
std::string tiffinfoOf(const std::string& path) {
  const RunResult info = runProgram({"/usr/bin/tiffinfo", path});
  EXPECT_EQ(info.exitCode, 0);
  return info.out + info.err;
}

// 8-bit images with a transparency table: the library's writer stored them
// with an alpha sample it did not declare, which libtiff warned about and
// Pillow refused.
TEST(TiffTransparencyWrites, OpenInOtherReadersAndReadBackTheSame) {
  const struct {
    const char* what;
    const char* make;  // writes in.png with Pillow
  } cases[] = {
      {"palette",
       "Image.open('rgba.png').convert('RGB').quantize(8).save('in.png', transparency=1)"},
      {"grey", "Image.open('la.png').convert('L').save('in.png', transparency=60)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeRgbaPng(dir.path());
    runPillow(c.make, dir.path());
    ImagePtr source = loadBack(FIF_PNG, dir.file("in.png"));
    ASSERT_TRUE(source);
    ASSERT_EQ(FreeImage_GetBPP(source.get()), 8u);
    const Rgba expected = pillowReads("in.png", dir.path());

    const RunResult convert = runImbrix({"-fpng", "-ctif", "in.png", "out.tif"}, dir.path());
    EXPECT_EQ(convert.exitCode, 0);
    EXPECT_EQ(convert.out, "");
    const std::string info = tiffinfoOf(dir.file("out.tif"));
    EXPECT_EQ(info.find("Warning"), std::string::npos) << info;
    EXPECT_NE(info.find("Extra Samples: 1<unassoc-alpha>"), std::string::npos) << info;
    EXPECT_EQ(pillowReads("out.tif", dir.path()), expected);

    const RunResult back = runImbrix({"-ftif", "-cpng", "out.tif", "back.png"}, dir.path());
    EXPECT_EQ(back.exitCode, 0);
    ImagePtr reread = loadBack(FIF_PNG, dir.file("back.png"));
    ASSERT_TRUE(reread);
    ASSERT_EQ(FreeImage_GetBPP(reread.get()), 8u);
    EXPECT_EQ(pixelRows(reread.get()), pixelRows(source.get()));
    EXPECT_EQ(paletteBytes(reread.get()), paletteBytes(source.get()));
    EXPECT_EQ(libraryReads(reread.get()), expected);

    // The page files of -m and the page -a appends.
    const RunResult pages = runImbrix({"-ftif", "-m", "out.tif", "p", ".tif"}, dir.path());
    EXPECT_EQ(pages.exitCode, 0);
    EXPECT_EQ(pages.out, "");
    EXPECT_EQ(tiffinfoOf(dir.file("p0-4x2-8.tif")).find("Warning"), std::string::npos);
    EXPECT_EQ(pillowReads("p0-4x2-8.tif", dir.path()), expected);
    const RunResult append = runImbrix({"-ftif", "-a", "p0-4x2-8.tif", "out.tif"}, dir.path());
    EXPECT_EQ(append.exitCode, 0);
    EXPECT_EQ(append.out, "");
    EXPECT_EQ(tiffinfoOf(dir.file("p0-4x2-8.tif")).find("Warning"), std::string::npos);
    EXPECT_EQ(pillowReads("p0-4x2-8.tif", dir.path(), 1), expected);
  }
}

}  // namespace
}  // namespace imbrix::test
