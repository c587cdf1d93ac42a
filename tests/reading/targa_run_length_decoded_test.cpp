// Run-length TARGA, which the tool decodes itself where FreeImage 3.18's
// decoder took packets apart across its buffer's end: every operation shows
// the pixels ImageMagick reads, from each writer that makes such files, at
// every depth, from either corner.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "reading/targa_readings.h"
#include "support/images.h"
#include "support/run.h"
#include "support/targa_file.h"
#include "support/temp_dir.h"

namespace imbrix::test {
namespace {

using namespace std::string_literals;

// A 16 x 8 pattern with a block of one colour, so that the writers make runs
// as well as raw packets, at 24 and 32 bits, and its grey and netpbm copies.
void writeSources(const TempDir& dir) {
  ImagePtr image = makePatternImage(16, 8, 32);
  for (unsigned y = 2; y < 6; ++y) {
    for (unsigned x = 3; x < 14; ++x) setPixel(image.get(), x, y, {0x30, 0x60, 0x90, 0xC0});
  }
  saveFixture(FIF_PNG, image.get(), dir.file("source32.png"));
  ImagePtr colour(FreeImage_ConvertTo24Bits(image.get()));
  saveFixture(FIF_PNG, colour.get(), dir.file("source.png"));
  runChecked({"/bin/sh", "-c",
              "convert source.png colour.ppm && convert source.png -colorspace gray grey.pgm"},
             dir.path());
  // FreeImage's own writer is the one that writes 16 bits (5-5-5) a pixel.
  ImagePtr sixteen(FreeImage_ConvertTo16Bits555(colour.get()));
  ASSERT_TRUE(FreeImage_Save(FIF_TARGA, sixteen.get(), dir.file("sixteen.tga").c_str(),
                             TARGA_SAVE_RLE));
}

std::string pillowSaves(const char* mode, const char* orientation) {
  return std::string("/usr/bin/python3 -c \"from PIL import Image; Image.open('source32.png')"
                     ".convert('") +
         mode + "').save('in.tga', rle=True, orientation=" + orientation + ")\"";
}

TEST(TargaRunLengthDecoded, EachWritersRunLengthFilesReadAsImageMagickReadsThem) {
  const struct {
    const char* what;
    std::string writes;  // in.tga, in the folder of the sources
  } cases[] = {
      {"ImageMagick, 24 bits", "convert source.png -compress RLE in.tga"},
      {"ImageMagick, 32 bits, top row first",
       "convert source32.png -compress RLE -orient TopLeft in.tga"},
      {"ImageMagick, grey", "convert source.png -colorspace gray -compress RLE in.tga"},
      {"ImageMagick, colour-mapped", "convert source.png -type Palette -compress RLE in.tga"},
      {"netpbm, true colour", "pamtotga -quiet -rgb colour.ppm > in.tga"},
      {"netpbm, colour-mapped", "pamtotga -quiet -cmap colour.ppm > in.tga"},
      {"netpbm, grey", "pamtotga -quiet -mono grey.pgm > in.tga"},
      {"Pillow, 24 bits", pillowSaves("RGB", "-1")},
      {"Pillow, 32 bits, top row first", pillowSaves("RGBA", "1")},
      {"Pillow, grey, top row first", pillowSaves("L", "1")},
      {"Pillow, colour-mapped", pillowSaves("P", "-1")},
      {"FreeImage, 16 bits", "cp sixteen.tga in.tga"},
      // No writer is known to start at the right column; ImageMagick reads it so.
      {"ImageMagick's 24 bits, right column first",
       "convert source.png -compress RLE in.tga && printf '\\020' | "
       "dd of=in.tga bs=1 seek=17 conv=notrunc status=none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeSources(dir);
    runChecked({"/bin/sh", "-c", c.writes}, dir.path());
    ASSERT_GE(readFile(dir.file("in.tga")).size(), 18u);
    ASSERT_EQ(readFile(dir.file("in.tga"))[2] & 8, 8) << "not run-length coded";
    magickReading(dir, "in.tga", "magick.png");
    expectConvertedAndTiledAs(dir, "magick.png");
  }
}

// The files on which the library's decoder, which sizes its buffer as the
// bytes after the header over the height, took fewer bytes a pixel than the
// file stores (it wrote past the image) or read packets from the heap.
TEST(TargaRunLengthDecoded, FilesWithFewerBytesThanPixelsARowReadAsImageMagickReadsThem) {
  TargaFields sixteen;
  sixteen.type = 10;
  sixteen.width = 1;
  sixteen.height = 8;
  sixteen.bits = 16;
  TargaFields grey;
  grey.type = 11;
  grey.width = 1;
  grey.height = 4;
  grey.bits = 8;
  const struct {
    const char* what;
    std::string file;
    const char* cellHeight;  // the image's
  } cases[] = {
      {"16 bits, a run of 7 and a run of 1",
       targaFileHeader(sixteen) + "\x86\x41\x81\x80\x41\x41\x00\x00"s, "-h8"},
      {"grey, one run for more pixels than the image has", targaFileHeader(grey) + "\x87\x41"s,
       "-h4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeFile(dir.file("in.tga"), c.file);
    magickReading(dir, "in.tga", "magick.png");
    expectConvertedAndTiledAs(dir, "magick.png", "-w1", c.cellHeight);
  }
}

// A terabyte of sparse tail: the library's decoder failed to allocate its
// buffer and went on with a freed image.
TEST(TargaRunLengthDecoded, AFileOfATerabyteReadAsItsPixels) {
  TargaFields fields;
  fields.type = 10;
  fields.width = 4;
  fields.height = 2;
  fields.bits = 24;
  TempDir dir;
  writeFile(dir.file("in.tga"), targaFileHeader(fields) + "\x83\x10\x20\x30\x03"s +
                                    "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c"s);
  magickReading(dir, "in.tga", "magick.png");
  ASSERT_EQ(truncate(dir.file("in.tga").c_str(), 1LL << 40), 0);
  expectConvertedAndTiledAs(dir, "magick.png", "-w4", "-h2");
}

}  // namespace
}  // namespace imbrix::test
