// TIFF layouts that other software writes and the library's reader refuses
// or misreads: every operation shows the pixels that ImageMagick and Pillow
// read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "reading/tiff_sources.h"
#include "support/images.h"
#include "support/pillow.h"
#include "support/run.h"
#include "support/temp_dir.h"
#include "support/tiff_pages.h"

namespace imbrix::test {
namespace {

std::vector<std::string> convertTo(const std::string& source, const std::vector<std::string>& how) {
  std::vector<std::string> command = {"/usr/bin/convert", source};
  command.insert(command.end(), how.begin(), how.end());
  command.push_back("in.tif");
  return command;
}

struct LayoutCase {
  const char* what;
  std::vector<std::vector<std::string>> make;  // commands that write in.tif from the sources
  unsigned bpp;                                // of the image the tool reads
};

// The library said "Unable to handle this format: bitspersample = ..." and
// the load failed.
const LayoutCase kRefusedLayouts[] = {
    {"2-bit grey", {convertTo("rgb.png", {"-colorspace", "gray", "-depth", "2"})}, 24},
    {"2-bit grey and alpha", {convertTo("la.png", {"-depth", "2"})}, 32},
    {"4-bit RGB", {convertTo("rgb.png", {"-depth", "4"})}, 24},
    {"4-bit RGBA", {convertTo("rgba.png", {"-depth", "4"})}, 32},
    {"4-bit RGBA in tiles",
     {convertTo("rgba.png", {"-depth", "4", "-define", "tiff:tile-geometry=16x16"})},
     32},
    {"4-bit RGBA, a plane a sample, in tiles",
     {convertTo("rgba.png",
                {"-depth", "4", "-interlace", "plane", "-define", "tiff:tile-geometry=16x16"})},
     32},
    {"4-bit RGBA, big-endian, LZW in strips of 5 rows",
     {convertTo("rgba.png", {"-depth", "4", "-endian", "MSB", "-compress", "none"}),
      {"/usr/bin/tiffcp", "-c", "lzw", "-r", "5", "in.tif", "lzw.tif"},
      {"/bin/mv", "lzw.tif", "in.tif"}},
     32},
    {"4-bit RGBA, associated alpha",
     {convertTo("rgba.png", {"-depth", "4", "-define", "tiff:alpha=associated"})},
     32},
    {"1-bit CMYK", {convertTo("rgb.png", {"-colorspace", "cmyk", "-depth", "1"})}, 24},
    {"2-bit CMYK, a plane a sample",
     {convertTo("rgb.png", {"-colorspace", "cmyk", "-depth", "2", "-interlace", "plane"})},
     24},
    {"6-bit grey", {convertTo("l.png", {"-depth", "6"})}, 24},
};

TEST(TiffLayouts, ConvertReadsWhatTheLibraryRefusesAsImageMagickDoes) {
  for (const LayoutCase& c : kRefusedLayouts) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeSources(dir);
    for (const std::vector<std::string>& command : c.make) runChecked(command, dir.path());

    const RunResult run = runImbrix({"-ftif", "-cpng", "in.tif", "out.png"}, dir.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(bppOf(dir, FIF_PNG, "out.png"), c.bpp);
    EXPECT_EQ(pillowPixels(dir, {"out.png"}).at(0), imageMagickPixels(dir, "in.tif"));
  }
}

// ImageMagick and GraphicsMagick read a 12-bit sample v as v * 255 / 4095
// truncated, one below what was written in many pixels, and Pillow clips it
// at 255; the tool takes its high 8 bits, as of a 16-bit sample, and so gives
// back the 8-bit image the file was written from.
TEST(TiffLayouts, TwelveBitGreyReadsBackAsTheImageItWasWrittenFrom) {
  TempDir dir;
  writeSources(dir);
  runChecked(convertTo("l.png", {"-depth", "12"}), dir.path());
  const RunResult run = runImbrix({"-ftif", "-cpng", "in.tif", "out.png"}, dir.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(bppOf(dir, FIF_PNG, "out.png"), 24u);
  const std::vector<std::string> pixels = pillowPixels(dir, {"out.png", "l.png"});
  EXPECT_EQ(pixels.at(0), pixels.at(1));
}

// No writer at hand makes one; ImageMagick reads it, each entry truncated to
// 8 bits as ImageMagick's own 8-bit output does, where Pillow, and the tool,
// take the high byte of a 16-bit colour map.
TEST(TiffLayouts, SixteenBitPaletteReadsItsColourMapsHighBytes) {
  for (const bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
    TempDir dir;
    const TiffPage page = palette16TiffPage(5, 3, bigEndian);
    const Bytes file = tiffFile({page}, bigEndian);
    writeFile(dir.file("in.tif"), asText(file));

    const RunResult run = runImbrix({"-ftif", "-cpng", "in.tif", "out.png"}, dir.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
    ImagePtr out = loadBack(FIF_PNG, dir.file("out.png"));
    ASSERT_TRUE(out);
    ASSERT_EQ(FreeImage_GetBPP(out.get()), 24u);
    const std::string magick = imageMagickPixels(dir, "in.tif");
    const std::string hex = magick.substr(magick.rfind(' ') + 1);
    for (unsigned i = 0; i < 15; ++i) {
      const unsigned index = (i * 4099 + 17) % 65536;
      const Bytes bgr = pixelAt(out.get(), i % 5, i / 5);
      for (unsigned channel = 0; channel < 3; ++channel) {
        const unsigned entry = (index * 40503 + channel * 9973) % 65536;
        const unsigned shown = bgr[2 - channel];
        EXPECT_EQ(shown, entry >> 8) << "pixel " << i << " channel " << channel;
        const unsigned magickShows = static_cast<unsigned>(
            std::strtoul(hex.substr((std::size_t{i} * 4 + channel) * 2, 2).c_str(), nullptr, 16));
        EXPECT_LE(shown - magickShows, 1u) << "pixel " << i << " channel " << channel;
      }
    }
  }
}

// A 2-bit grey page, PackBits-coded, whose strip holds `stripBytes` bytes
// of literal runs of one byte each: 2 bytes a row.
Bytes twoBitGreyTiff(unsigned width, unsigned height, std::size_t stripBytes) {
  TiffPage page;
  page.fields = {tiffShorts(256, {width}, false), tiffShorts(257, {height}, false),
                 tiffShorts(258, {2}, false),     tiffShorts(259, {32773}, false),
                 tiffShorts(262, {1}, false),     tiffShorts(277, {1}, false),
                 tiffShorts(278, {height}, false)};
  for (std::size_t i = 0; i < stripBytes; ++i) page.strip.push_back(i % 2 == 0 ? 0 : 0x1b);
  return tiffFile({page}, false);
}

// The tool reads such a page without the library, which is never asked and
// never says it cannot; what the page declares is judged first all the same,
// and a page whose samples cannot be read is refused with libtiff's reason.
TEST(TiffLayouts, RefusalsOfARefusedLayoutAreTheToolsOwn) {
  const struct {
    const char* what;
    Bytes file;
    std::vector<std::string> arguments;
    std::string out;
  } cases[] = {
      {"a size past the budget, -c",
       twoBitGreyTiff(40000, 40000, 2),
       {"-ftif", "-cpng", "in.tif", "out.png"},
       "Error: Image too large: in.tif\n"},
      {"a size past the budget, -m",
       twoBitGreyTiff(40000, 40000, 2),
       {"-ftif", "-m", "in.tif", "p", ".png"},
       "Error: Image too large: in.tif\n"},
      {"a strip cut short, -c",
       twoBitGreyTiff(7, 3, 4),
       {"-ftif", "-cpng", "in.tif", "out.png"},
       "Error: PackBitsDecode: Not enough data for scanline 0\nError: Failed to load in.tif\n"},
      {"a strip cut short, -m",
       twoBitGreyTiff(7, 3, 4),
       {"-ftif", "-m", "in.tif", "p", ".png"},
       "Error: PackBitsDecode: Not enough data for scanline 0\nError: Error locking page\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeFile(dir.file("in.tif"), asText(c.file));
    const RunResult run = runImbrix(c.arguments, dir.path());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"in.tif"}));
  }
}

TEST(TiffLayouts, EveryOperationReadsThePagesSo) {
  TempDir dir;
  writeSources(dir);
  runChecked({"/usr/bin/convert", "rgba.png", "-depth", "4", "rgba4.tif"}, dir.path());
  runChecked({"/usr/bin/convert", "rgb.png", "-depth", "4", "rgb4.tif"}, dir.path());
  runChecked({"/usr/bin/convert", "la.png", "-depth", "2", "la2.tif"}, dir.path());
  runChecked({"/usr/bin/convert", "rgba.png", "-crop", "8x8+0+0", "-type", "TrueColorAlpha",
              "-depth", "4", "tile4.tif"},
             dir.path());
  const Bytes palette = tiffFile({palette16TiffPage(5, 3, false)}, false);
  writeFile(dir.file("p16.tif"), std::string(palette.begin(), palette.end()));
  const std::string rgba4 = imageMagickPixels(dir, "rgba4.tif");

  const RunResult split = runImbrix({"-ftif", "-s", "rgba4.tif", "c.tif", "a.tif"}, dir.path());
  EXPECT_EQ(split.exitCode, 0);
  EXPECT_EQ(split.out, "");
  const RunResult join = runImbrix({"-ftif", "-j", "c.tif", "a.tif", "j.png"}, dir.path());
  EXPECT_EQ(join.exitCode, 0);
  EXPECT_EQ(pillowPixels(dir, {"j.png"}).at(0), rgba4);

  // The colour file of -j may itself be one the library refuses.
  const RunResult joinRefused =
      runImbrix({"-ftif", "-j", "rgb4.tif", "a.tif", "j4.png"}, dir.path());
  EXPECT_EQ(joinRefused.exitCode, 0);
  EXPECT_EQ(joinRefused.out, "");
  EXPECT_EQ(pillowPixels(dir, {"j4.png"}).at(0), rgba4);

  const RunResult tiles =
      runImbrix({"-ftif", "-t", "-w8", "-h8", "rgba4.tif", "t", ".png"}, dir.path());
  EXPECT_EQ(tiles.exitCode, 0);
  EXPECT_EQ(tiles.out, "");
  runChecked({"/usr/bin/convert", "rgba4.tif", "-crop", "8x8+8+0", "cell1.png"}, dir.path());
  EXPECT_EQ(pillowPixels(dir, {"t1.png"}).at(0), imageMagickPixels(dir, "cell1.png"));

  // A tile the library refuses goes into a blank sheet it refuses too.
  runChecked({"/usr/bin/convert", "-size", "24x8", "xc:none", "-type", "TrueColorAlpha", "-depth",
              "4", "sheet.tif"},
             dir.path());
  const RunResult insert =
      runImbrix({"-ftif", "-i", "-w8", "-h8", "-c0", "sheet.tif", "tile4.tif"}, dir.path());
  EXPECT_EQ(insert.exitCode, 0);
  EXPECT_EQ(insert.out, "");
  runChecked({"/usr/bin/convert", "sheet.tif", "-crop", "8x8+0+0", "cell0.png"}, dir.path());
  EXPECT_EQ(pillowPixels(dir, {"cell0.png"}).at(0), imageMagickPixels(dir, "tile4.tif"));

  // Pages the library refuses among one it reads, each named from the image
  // the tool reads.
  runChecked({"/usr/bin/convert", "rgba.png", "rgba8.tif"}, dir.path());
  runChecked({"/usr/bin/tiffcp", "la2.tif", "rgba8.tif", "rgba4.tif", "p16.tif", "pages.tif"},
             dir.path());
  const std::set<std::string> before = dir.entries();
  const RunResult pages = runImbrix({"-ftif", "-m", "pages.tif", "p", ".tif"}, dir.path());
  EXPECT_EQ(pages.exitCode, 0);
  EXPECT_EQ(pages.out, "");
  std::set<std::string> written;
  for (const std::string& name : dir.entries()) {
    if (before.count(name) == 0) written.insert(name);
  }
  EXPECT_EQ(written, (std::set<std::string>{"p0-37x21-32.tif", "p1-37x21-32.tif", "p2-37x21-32.tif",
                                            "p3-5x3-24.tif"}));
  // The page files hold the pages as stored, which other readers read as
  // they read the pages, and imbrix as the images their names say.
  EXPECT_EQ(imageMagickPixels(dir, "p0-37x21-32.tif"), imageMagickPixels(dir, "la2.tif"));
  EXPECT_EQ(imageMagickPixels(dir, "p2-37x21-32.tif"), rgba4);
  for (const char* page : {"p0-37x21-32.tif", "p2-37x21-32.tif", "p3-5x3-24.tif"}) {
    const RunResult back =
        runImbrix({"-ftif", "-cpng", page, std::string(page) + ".png"}, dir.path());
    EXPECT_EQ(back.exitCode, 0) << page;
  }
  EXPECT_EQ(pillowPixels(dir, {"p0-37x21-32.tif.png"}).at(0), imageMagickPixels(dir, "la2.tif"));
  EXPECT_EQ(pillowPixels(dir, {"p2-37x21-32.tif.png"}).at(0), rgba4);
  runImbrix({"-ftif", "-cpng", "p16.tif", "p16.png"}, dir.path());
  EXPECT_EQ(pillowPixels(dir, {"p3-5x3-24.tif.png"}).at(0), pillowPixels(dir, {"p16.png"}).at(0));
}

}  // namespace
}  // namespace imbrix::test
