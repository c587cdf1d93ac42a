// -c end to end: every pair of formats, depths kept, names and failures.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "support/format_names.h"
#include "support/images.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace imbrix::test {
namespace {

// Every depth in every ordered pair of formats, same-format pairs included.
TEST(Convert, EveryPairOfFormatsKeepsPixelsAndDepth) {
  for (unsigned bpp : {8u, 24u, 32u}) {
    ImagePtr original = makePatternImage(16, 16, bpp, bpp);
    for (const FormatName& from : kFormatNames) {
      for (const FormatName& to : kFormatNames) {
        SCOPED_TRACE(std::to_string(bpp) + " bits, " + from.extension + " to " + to.extension);
        TempDir dir;
        saveFixture(from.format, original.get(), dir.file("in"));
        // formatOption with 'c' builds the -c option of the target format.
        const RunResult run = runImbrix(
            {formatOption(from.format), formatOption(to.format, 'c'), "in", "out"}, dir.path());
        ASSERT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(dir.entries(), (std::set<std::string>{"in", "out"}));
        // The type is sniffed from the file's content, so this confirms which writer ran, whatever
        // the name.
        EXPECT_EQ(FreeImage_GetFileType(dir.file("out").c_str(), 0), to.format);
        ImagePtr converted = loadBack(to.format, dir.file("out"));
        ASSERT_TRUE(converted);
        ASSERT_EQ(FreeImage_GetBPP(converted.get()), bpp);
        EXPECT_EQ(pixelRows(converted.get()), pixelRows(original.get()));
        if (bpp == 8) {
          // At 8 bits the pixels are indexes, so the palette has to match as well.
          EXPECT_EQ(paletteBytes(converted.get()), paletteBytes(original.get()));
        }
      }
    }
  }
}

TEST(Convert, LowDepthsAreNormalisedBeforeTheSave) {
  TempDir dir;
  ImagePtr oneBit(FreeImage_Allocate(9, 4, 1));
  FreeImage_GetPalette(oneBit.get())[0] = RGBQUAD{10, 20, 30, 0};
  FreeImage_GetPalette(oneBit.get())[1] = RGBQUAD{200, 210, 220, 0};
  FreeImage_GetScanLine(oneBit.get(), 3)[0] = 0x80;
  saveFixture(FIF_BMP, oneBit.get(), dir.file("mono.bmp"));
  ImagePtr sixteen(
      FreeImage_Allocate(5, 5, 16, FI16_565_RED_MASK, FI16_565_GREEN_MASK, FI16_565_BLUE_MASK));
  saveFixture(FIF_BMP, sixteen.get(), dir.file("565.bmp"));

  ASSERT_EQ(runImbrix({"-fbmp", "-cpng", "mono.bmp", "mono.png"}, dir.path()).exitCode, 0);
  ASSERT_EQ(runImbrix({"-fbmp", "-ctga", "565.bmp", "565.tga"}, dir.path()).exitCode, 0);

  ImagePtr mono = loadBack(FIF_PNG, dir.file("mono.png"));
  ASSERT_TRUE(mono);
  // The 1-bit input arrives at 8 bits with its width of 9 kept.
  EXPECT_EQ(FreeImage_GetBPP(mono.get()), 8u);
  EXPECT_EQ(FreeImage_GetWidth(mono.get()), 9u);
  const RGBQUAD* palette = FreeImage_GetPalette(mono.get());
  // Colours are compared through the palette, so the test does not depend on which indexes the
  // widening chose.
  const RGBQUAD set = palette[pixelAt(mono.get(), 0, 0)[0]];
  const RGBQUAD clear = palette[pixelAt(mono.get(), 1, 0)[0]];
  EXPECT_EQ(Bytes({set.rgbBlue, set.rgbGreen, set.rgbRed}), (Bytes{200, 210, 220}));
  EXPECT_EQ(Bytes({clear.rgbBlue, clear.rgbGreen, clear.rgbRed}), (Bytes{10, 20, 30}));
  ImagePtr widened = loadBack(FIF_TARGA, dir.file("565.tga"));
  ASSERT_TRUE(widened);
  // The 16-bit 565 input arrives at 24 bits.
  EXPECT_EQ(FreeImage_GetBPP(widened.get()), 24u);
}

TEST(Convert, SixteenBitsPerChannelArriveAsEightBitsPerChannel) {
  TempDir dir;
  for (FREE_IMAGE_TYPE type : {FIT_RGB16, FIT_RGBA16}) {
    ImagePtr deep(FreeImage_AllocateT(type, 2, 1));
    auto* row = reinterpret_cast<WORD*>(FreeImage_GetScanLine(deep.get(), 0));
    const unsigned channels = type == FIT_RGB16 ? 3 : 4;
    // Word i is 0x1234*(i+1): red 0x1234 and green 0x2468, whose high bytes are 0x12 and 0x24.
    for (unsigned i = 0; i < 2 * channels; ++i) row[i] = static_cast<WORD>(0x1234 * (i + 1));
    saveFixture(FIF_PNG, deep.get(), dir.file("deep.png"));

    ASSERT_EQ(runImbrix({"-fpng", "-cpng", "deep.png", "out.png"}, dir.path()).exitCode, 0);
    ImagePtr narrowed = loadBack(FIF_PNG, dir.file("out.png"));
    ASSERT_TRUE(narrowed);
    // The narrowed image is an ordinary bitmap again, not a 16-bit type.
    EXPECT_EQ(FreeImage_GetImageType(narrowed.get()), FIT_BITMAP);
    ASSERT_EQ(FreeImage_GetBPP(narrowed.get()), channels * 8);
    // Each channel keeps its high byte; stored B, G, R[, A].
    EXPECT_EQ(pixelAt(narrowed.get(), 0, 0)[FI_RGBA_RED], 0x12);
    EXPECT_EQ(pixelAt(narrowed.get(), 0, 0)[FI_RGBA_GREEN], 0x24);
  }
}

TEST(Convert, DepthsNoConversionReachesAreRefused) {
  TempDir dir;
  ImagePtr doubles(FreeImage_AllocateT(FIT_DOUBLE, 4, 4));
  saveFixture(FIF_TIFF, doubles.get(), dir.file("d.tif"));
  // A double-precision image has no conversion to 8, 24 or 32 bits, so the tool refuses it with
  // status 2, writes its message on standard output and saves nothing.
  const RunResult run = runImbrix({"-ftif", "-cpng", "d.tif", "out.png"}, dir.path());
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, "Error: Only 8, 24, or 32bpp images are supported\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(dir.entries(), std::set<std::string>{"d.tif"});
}

TEST(Convert, TargetNameDoesNotChooseTheFormat) {
  TempDir dir;
  saveFixture(FIF_PNG, makePatternImage(4, 4, 24).get(), dir.file("a.png"));
  // The -c option decides the format; the .png name of the output is ignored.
  ASSERT_EQ(runImbrix({"-fpng", "-cbmp", "a.png", "b.png"}, dir.path()).exitCode, 0);
  EXPECT_EQ(FreeImage_GetFileType(dir.file("b.png").c_str(), 0), FIF_BMP);
}

TEST(Convert, OntoItsOwnInputReplacesIt) {
  TempDir dir;
  ImagePtr original = makePatternImage(6, 5, 32);
  saveFixture(FIF_TARGA, original.get(), dir.file("self"));
  // Input and output are the same path; the file read as TGA is replaced by a PNG.
  ASSERT_EQ(runImbrix({"-ftga", "-cpng", "self", "self"}, dir.path()).exitCode, 0);
  EXPECT_EQ(dir.entries(), std::set<std::string>{"self"});
  ImagePtr converted = loadBack(FIF_PNG, dir.file("self"));
  ASSERT_TRUE(converted);
  EXPECT_EQ(pixelRows(converted.get()), pixelRows(original.get()));
}

TEST(Convert, MissingInputCreatesNoOutput) {
  TempDir dir;
  const RunResult run = runImbrix({"-fpng", "-ctga", "missing.png", "out.tga"}, dir.path());
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out,
            "Error: FreeImage_Load: failed to open file missing.png\n"
            "Error: Failed to load missing.png\n");
  EXPECT_TRUE(dir.entries().empty());
}

TEST(Convert, InputOfAnotherFormatFailsToLoad) {
  TempDir dir;
  saveFixture(FIF_PNG, makePatternImage(4, 4, 24).get(), dir.file("a.png"));
  const RunResult run = runImbrix({"-fbmp", "-ctga", "a.png", "out.tga"}, dir.path());
  EXPECT_EQ(run.exitCode, 2);
  // Only the last line is pinned; what the BMP reader prints before it is not.
  EXPECT_EQ(run.out.substr(run.out.rfind("Error: ")), "Error: Failed to load a.png\n");
  EXPECT_EQ(dir.entries(), std::set<std::string>{"a.png"});
}

TEST(Convert, OutputInAMissingFolderFailsToSave) {
  TempDir dir;
  saveFixture(FIF_PNG, makePatternImage(4, 4, 24).get(), dir.file("a.png"));
  const RunResult run = runImbrix({"-fpng", "-ctga", "a.png", "no/out.tga"}, dir.path());
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out,
            "Error: FreeImage_Save: failed to open file no/out.tga\n"
            "Error: Failed to save no/out.tga\n");
  // The failed save leaves no partial output.
  EXPECT_EQ(dir.entries(), std::set<std::string>{"a.png"});
}

TEST(Convert, TiffCodecKeepsStandardErrorEmpty) {
  TempDir dir;
  saveFixture(FIF_PNG, makePatternImage(8, 8, 32).get(), dir.file("a.png"));
  const RunResult toTiff = runImbrix({"-fpng", "-ctif", "a.png", "a.tif"}, dir.path());
  const RunResult fromTiff = runImbrix({"-ftif", "-cbmp", "a.tif", "a.bmp"}, dir.path());
  EXPECT_EQ(toTiff.exitCode, 0);
  EXPECT_EQ(fromTiff.exitCode, 0);
  // All four streams of both runs are empty.
  EXPECT_EQ(toTiff.out + toTiff.err + fromTiff.out + fromTiff.err, "");
}

TEST(Convert, DamagedTiffIsReportedOnStandardOutput) {
  TempDir dir;
  // The length is given because the fourth byte is a NUL, which would otherwise end the string
  // after three bytes; the bytes begin with TIFF's little-endian signature.
  const std::string damaged("II*\0garbage garbage", 19);
  writeFile(dir.file("bad.tif"), damaged);
  // Confirms all 19 bytes, the NUL included, reached the file.
  ASSERT_EQ(readFile(dir.file("bad.tif")), damaged);
  const RunResult run = runImbrix({"-ftif", "-cpng", "bad.tif", "out.png"}, dir.path());
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out.substr(run.out.rfind("Error: ")), "Error: Failed to load bad.tif\n");
  // More than one line: the codec's own messages come out on standard output before the tool's
  // final error.
  EXPECT_GT(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
}

}  // namespace
}  // namespace imbrix::test
