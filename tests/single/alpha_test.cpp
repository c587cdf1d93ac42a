// The alpha split (-s) and join (-j) run as a user would: the files written,
// their depths and every byte read back, and each refusal with its message.
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "support/format_names.h"
#include "support/images.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace imbrix::test {
namespace {

using Files = std::set<std::string>;

// Prefix of the library's message when the input cannot be opened; each refusal that uses it
// appends the file name and then the tool's own "Failed to load" line.
const std::string kLoadMissing = "Error: FreeImage_Load: failed to open file ";

// A 32-bit image with odd width (so rows are padded at 24 and 8 bits) whose
// alpha bytes run through many values, the extremes 0 and 255 included.
ImagePtr makeTranslucentImage() {
  ImagePtr image = makePatternImage(7, 5, 32, 3);
  // Bytes are given as B, G, R, A, so this corner pixel is fully transparent, the opposite corner
  // below is fully opaque and the middle one is half, which covers both extremes and a middle
  // value of alpha.
  setPixel(image.get(), 0, 0, {10, 20, 30, 0});
  setPixel(image.get(), 6, 4, {40, 50, 60, 255});
  setPixel(image.get(), 3, 2, {70, 80, 90, 128});
  return image;
}

// Splits every B, G, R, A pixel of `rgba` into the B, G, R bytes and the A byte.
void splitPixels(const Bytes& rgba, Bytes& bgr, Bytes& alpha) {
  // Steps four bytes per pixel; for the 7 x 5 image, 140 bytes become 105 colour bytes and 35
  // alpha bytes, in the same pixel order.
  for (size_t i = 0; i < rgba.size(); i += 4) {
    // The colour bytes keep their B, G, R order, which is what a 24-bit read of the colour file
    // gives back.
    bgr.insert(bgr.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
    alpha.push_back(rgba[i + 3]);
  }
}

// The 256 entries each hold three equal bytes, 768 bytes in all, so the byte order within an entry
// does not matter when palettes are compared.
Bytes greyRamp() {
  Bytes ramp;
  for (unsigned i = 0; i < 256; ++i) ramp.insert(ramp.end(), 3, static_cast<std::uint8_t>(i));
  return ramp;
}

// Writes a fixture and makes sure it reads back the way the case needs it.
void saveChecked(FREE_IMAGE_FORMAT format, FIBITMAP* image, const std::string& path,
                 FREE_IMAGE_COLOR_TYPE colourType) {
  saveFixture(format, image, path);
  ImagePtr back = loadBack(format, path);
  ASSERT_TRUE(back);
  // Compares the depth with the image in memory, so a writer that changed the depth on save stops
  // the case here.
  ASSERT_EQ(FreeImage_GetBPP(back.get()), FreeImage_GetBPP(image)) << path;
  // The colour type is checked too, because the palette cases depend on how the loader classifies
  // a palette (grey ramp, reversed ramp or colours).
  ASSERT_EQ(FreeImage_GetColorType(back.get()), colourType) << path;
}

// Entry i is (i*3, 255-i, i*7+40), truncated to a byte; for i = 100 that is (44, 155, 228). The
// channels differ, so the palette cannot be read as grey.
Bytes colourPalette() {
  Bytes palette;
  for (unsigned i = 0; i < 256; ++i) {
    palette.insert(palette.end(),
                   {static_cast<std::uint8_t>(i * 3), static_cast<std::uint8_t>(255 - i),
                    static_cast<std::uint8_t>(i * 7 + 40)});
  }
  return palette;
}

// Entry i is 255-i, so index 0 shows white and index 255 shows black.
Bytes reversedGreyRamp() {
  Bytes ramp;
  for (unsigned i = 0; i < 256; ++i) ramp.insert(ramp.end(), 3, static_cast<std::uint8_t>(255 - i));
  return ramp;
}

// The pixels a join of `colour` and `alpha` must give: B, G, R, then the raw
// 8-bit value as A.
Bytes joinedRows(FIBITMAP* colour, FIBITMAP* alpha) {
  // Reads pixel by pixel through pixelAt, so the row padding of the 24-bit and 8-bit inputs never
  // enters the expected bytes.
  Bytes rows;
  for (unsigned y = 0; y < FreeImage_GetHeight(colour); ++y) {
    for (unsigned x = 0; x < FreeImage_GetWidth(colour); ++x) {
      const Bytes bgr = pixelAt(colour, x, y);
      rows.insert(rows.end(), bgr.begin(), bgr.end());
      // Takes the alpha file's raw byte at that position, not the colour its palette gives it.
      rows.push_back(pixelAt(alpha, x, y)[0]);
    }
  }
  return rows;
}

// The round-trip and palette cases use only these first two entries of kFormatNames.
constexpr FormatName kPng = kFormatNames[0];
constexpr FormatName kTga = kFormatNames[1];

class AlphaRoundTrip : public ::testing::TestWithParam<FormatName> {};

TEST_P(AlphaRoundTrip, SplitThenJoinGivesBackEveryByte) {
  const FormatName format = GetParam();
  const std::string in = std::string("in.") + format.extension;
  const std::string colour = std::string("colour.") + format.extension;
  const std::string alpha = std::string("alpha.") + format.extension;
  const std::string out = std::string("out.") + format.extension;
  TempDir dir;
  ImagePtr original = makeTranslucentImage();
  saveFixture(format.format, original.get(), dir.file(in));
  Bytes expectedColour, expectedAlpha;
  splitPixels(pixelRows(original.get()), expectedColour, expectedAlpha);

  // -s takes the input, then the colour file, then the alpha file.
  RunResult run = runImbrix({formatOption(format.format), "-s", in, colour, alpha}, dir.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  // Exactly these three names, so the split writes nothing besides the two files it is given.
  EXPECT_EQ(dir.entries(), (Files{in, colour, alpha}));

  ImagePtr colourBack = loadBack(format.format, dir.file(colour));
  ASSERT_TRUE(colourBack);
  EXPECT_EQ(FreeImage_GetBPP(colourBack.get()), 24u);
  EXPECT_EQ(pixelRows(colourBack.get()), expectedColour);
  ImagePtr alphaBack = loadBack(format.format, dir.file(alpha));
  ASSERT_TRUE(alphaBack);
  EXPECT_EQ(FreeImage_GetBPP(alphaBack.get()), 8u);
  // Together with the byte check on the colour file, this shows that every alpha value survives, 0
  // and 255 included.
  EXPECT_EQ(pixelRows(alphaBack.get()), expectedAlpha);
  // The alpha file shows the transparency as grey: entry i is (i, i, i).
  EXPECT_EQ(paletteBytes(alphaBack.get()), greyRamp());

  // -j takes the colour file, then the alpha file, then the output.
  run = runImbrix({formatOption(format.format), "-j", colour, alpha, out}, dir.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(dir.entries(), (Files{in, colour, alpha, out}));
  ImagePtr joined = loadBack(format.format, dir.file(out));
  ASSERT_TRUE(joined);
  EXPECT_EQ(FreeImage_GetBPP(joined.get()), 32u);
  EXPECT_EQ(FreeImage_GetWidth(joined.get()), 7u);
  EXPECT_EQ(FreeImage_GetHeight(joined.get()), 5u);
  // Comparing with the original, not with the split files, closes the loop: every B, G, R and A
  // byte comes back.
  EXPECT_EQ(pixelRows(joined.get()), pixelRows(original.get()));
}

// Each instance is named after its extension.
INSTANTIATE_TEST_SUITE_P(PngAndTga, AlphaRoundTrip, ::testing::Values(kPng, kTga),
                         [](const auto& tested) { return std::string(tested.param.extension); });

class AlphaSplitJoinSplit : public ::testing::TestWithParam<FormatName> {};

// Square, so that the icon writer takes it; its alpha is not 255 everywhere,
// or the PNG writer would store the join as 24-bit, which -s refuses.
TEST_P(AlphaSplitJoinSplit, TheSecondSplitGivesTheFirstOnesFiles) {
  const FormatName format = GetParam();
  TempDir dir;
  ImagePtr original = makePatternImage(16, 16, 32, 5);
  setPixel(original.get(), 0, 0, {10, 20, 30, 0});
  saveFixture(format.format, original.get(), dir.file("in"));
  const RunResult first =
      runImbrix({formatOption(format.format), "-s", "in", "c1", "a1"}, dir.path());
  // Stops at the first failure so the later steps do not run on missing files; the tool's output
  // is printed with the failure.
  ASSERT_EQ(first.exitCode, 0) << first.out;
  const RunResult join =
      runImbrix({formatOption(format.format), "-j", "c1", "a1", "joined"}, dir.path());
  ASSERT_EQ(join.exitCode, 0) << join.out;
  const RunResult second =
      runImbrix({formatOption(format.format), "-s", "joined", "c2", "a2"}, dir.path());
  ASSERT_EQ(second.exitCode, 0) << second.out;
  // None of the three runs prints anything.
  EXPECT_EQ(first.out + join.out + second.out, "");

  ImagePtr joined = loadBack(format.format, dir.file("joined"));
  ASSERT_TRUE(joined);
  EXPECT_EQ(pixelRows(joined.get()), pixelRows(original.get()));
  // Compares each file of the second split with the same file of the first, not with expected
  // bytes, so this holds even for a format whose writer alters pixels, as long as it does so
  // consistently.
  for (const char* name : {"c", "a"}) {
    ImagePtr once = loadBack(format.format, dir.file(std::string(name) + "1"));
    ImagePtr twice = loadBack(format.format, dir.file(std::string(name) + "2"));
    ASSERT_TRUE(once && twice);
    EXPECT_EQ(pixelRows(twice.get()), pixelRows(once.get())) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, AlphaSplitJoinSplit, ::testing::ValuesIn(kFormatNames),
                         [](const auto& tested) { return std::string(tested.param.extension); });

TEST(AlphaSplit, SixteenBitsPerChannelArriveAtEightBits) {
  TempDir dir;
  // A 3 x 2 image with four 16-bit channels, eight bytes a pixel.
  ImagePtr wide(FreeImage_AllocateT(FIT_RGBA16, 3, 2));
  for (unsigned y = 0; y < 2; ++y) {
    for (unsigned x = 0; x < 3; ++x) {
      // Little-endian R, G, B, A words; each high byte is what survives the
      // narrowing, the low bytes 0x5a are dropped.
      const auto high = [](unsigned value) { return static_cast<std::uint8_t>(value); };
      // For x = 2, y = 1 the high bytes are red 12, green 21, blue 33 and alpha 180; the largest
      // value, 180, fits in a byte, so the cast never wraps.
      setPixel(wide.get(), x, y,
               {0x5a, high(10 + x), 0x5a, high(20 + y), 0x5a, high(30 + x + y), 0x5a,
                high(40 * x + 100 * y)});
    }
  }
  saveFixture(FIF_PNG, wide.get(), dir.file("wide.png"));

  const RunResult run = runImbrix({"-fpng", "-s", "wide.png", "c.png", "a.png"}, dir.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(dir.entries(), (Files{"wide.png", "c.png", "a.png"}));
  ImagePtr colour = loadBack(FIF_PNG, dir.file("c.png"));
  ImagePtr alpha = loadBack(FIF_PNG, dir.file("a.png"));
  ASSERT_TRUE(colour && alpha);
  ASSERT_EQ(FreeImage_GetBPP(colour.get()), 24u);
  ASSERT_EQ(FreeImage_GetBPP(alpha.get()), 8u);
  for (unsigned y = 0; y < 2; ++y) {
    for (unsigned x = 0; x < 3; ++x) {
      // Expected in stored order B, G, R; for x = 1, y = 0 that is {31, 20, 11}.
      EXPECT_EQ(pixelAt(colour.get(), x, y),
                (Bytes{static_cast<std::uint8_t>(30 + x + y), static_cast<std::uint8_t>(20 + y),
                       static_cast<std::uint8_t>(10 + x)}))
          << x << "," << y;
      EXPECT_EQ(pixelAt(alpha.get(), x, y), Bytes{static_cast<std::uint8_t>(40 * x + 100 * y)});
    }
  }
}

// A failed save names the file and leaves what was written before it.
struct SaveFailure {
  // Shown by PrintTo and used as the test name.
  const char* name;
  std::vector<std::string> arguments;
  // The whole standard output the run must print.
  std::string out;
  // The directory's entries after the run, the three fixtures included.
  Files files;
};

// gtest prints a failing parameter through this, so only the case name shows.
void PrintTo(const SaveFailure& failure, std::ostream* os) { *os << failure.name; }

class AlphaSaveFailure : public ::testing::TestWithParam<SaveFailure> {};

TEST_P(AlphaSaveFailure, NamesTheFileAndKeepsEarlierOutputs) {
  const SaveFailure& failure = GetParam();
  TempDir dir;
  ImagePtr translucent = makeTranslucentImage();
  saveFixture(FIF_PNG, translucent.get(), dir.file("in.png"));
  // The colour and alpha fixtures have the 7 x 5 size of the translucent image, so a join of them
  // can only fail at the save.
  ImagePtr colour = makePatternImage(7, 5, 24);
  saveFixture(FIF_PNG, colour.get(), dir.file("c.png"));
  ImagePtr alpha = makePatternImage(7, 5, 8);
  saveFixture(FIF_PNG, alpha.get(), dir.file("a.png"));

  const RunResult run = runImbrix(failure.arguments, dir.path());
  // A failed save ends the run with status 2.
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, failure.out);
  EXPECT_EQ(dir.entries(), failure.files);
}

const std::string kOpenFailed = "Error: FreeImage_Save: failed to open file ";

// The folder "gone" never exists, so opening any path inside it fails. In SplitAlphaFile the
// colour file new.png is still present; in SplitColourFile no new.png appears. So -s saves the
// colour file first and stops at the first failed save.
INSTANTIATE_TEST_SUITE_P(
    Cases, AlphaSaveFailure,
    ::testing::Values(
        SaveFailure{"SplitAlphaFile",
                    {"-fpng", "-s", "in.png", "new.png", "gone/new.png"},
                    kOpenFailed + "gone/new.png\nError: Failed to save gone/new.png\n",
                    {"in.png", "c.png", "a.png", "new.png"}},
        SaveFailure{"SplitColourFile",
                    {"-fpng", "-s", "in.png", "gone/new.png", "new.png"},
                    kOpenFailed + "gone/new.png\nError: Failed to save gone/new.png\n",
                    {"in.png", "c.png", "a.png"}},
        SaveFailure{"Join",
                    {"-fpng", "-j", "c.png", "a.png", "gone/new.png"},
                    kOpenFailed + "gone/new.png\nError: Failed to save gone/new.png\n",
                    {"in.png", "c.png", "a.png"}}),
    [](const auto& tested) { return std::string(tested.param.name); });

// Checks that the colour file written before the failed alpha save holds every byte, not just that
// it exists.
TEST(AlphaSplit, FailedAlphaSaveLeavesTheColourFileComplete) {
  TempDir dir;
  ImagePtr translucent = makeTranslucentImage();
  saveFixture(FIF_PNG, translucent.get(), dir.file("in.png"));
  Bytes expectedColour, expectedAlpha;
  splitPixels(pixelRows(translucent.get()), expectedColour, expectedAlpha);

  const RunResult run = runImbrix({"-fpng", "-s", "in.png", "c.png", "gone/a.png"}, dir.path());
  ASSERT_EQ(run.exitCode, 2);
  ImagePtr colour = loadBack(FIF_PNG, dir.file("c.png"));
  ASSERT_TRUE(colour);
  EXPECT_EQ(pixelRows(colour.get()), expectedColour);
}

TEST(AlphaJoin, OutputMayReplaceAnInput) {
  TempDir dir;
  ImagePtr colour = makePatternImage(4, 3, 24);
  saveFixture(FIF_PNG, colour.get(), dir.file("c.png"));
  ImagePtr alpha = makePatternImage(4, 3, 8, 2);
  saveFixture(FIF_PNG, alpha.get(), dir.file("a.png"));

  // The output names the colour input, so the tool must have read that input completely before it
  // overwrites it.
  const RunResult run = runImbrix({"-fpng", "-j", "c.png", "a.png", "c.png"}, dir.path());
  EXPECT_EQ(run.exitCode, 0);
  // The joined output takes the place of c.png; no temporary or extra file is left behind.
  EXPECT_EQ(dir.entries(), (Files{"c.png", "a.png"}));
  ImagePtr joined = loadBack(FIF_PNG, dir.file("c.png"));
  ASSERT_TRUE(joined);
  EXPECT_EQ(FreeImage_GetBPP(joined.get()), 32u);
  // Expected bytes come from the images in memory, not from the overwritten file.
  EXPECT_EQ(pixelRows(joined.get()), joinedRows(colour.get(), alpha.get()));
}

// Every refusal ends the run before anything is written.
struct Refusal {
  const char* name;
  std::vector<std::string> arguments;
  std::string out;
};

void PrintTo(const Refusal& refusal, std::ostream* os) { *os << refusal.name; }

// All refusal cases share one fixture folder that is built once; each case compares the entries
// before and after its run, so any file a refusal writes shows up in that case.
class AlphaRefusal : public ::testing::TestWithParam<Refusal> {
 protected:
  static void SetUpTestSuite() {
    // Owned through a raw pointer because SetUpTestSuite is static; TearDownTestSuite deletes it.
    fixtures_ = new TempDir;
    ImagePtr rgba = makePatternImage(4, 3, 32);
    saveChecked(FIF_PNG, rgba.get(), fixtures_->file("rgba.png"), FIC_RGBALPHA);
    ImagePtr rgb = makePatternImage(4, 3, 24);
    // The others are compared with this 4 x 3 file: narrow differs only in width (3), low only in
    // height (2).
    saveChecked(FIF_PNG, rgb.get(), fixtures_->file("rgb.png"), FIC_RGB);
    ImagePtr grey = makePatternImage(4, 3, 8);
    saveChecked(FIF_PNG, grey.get(), fixtures_->file("grey.png"), FIC_MINISBLACK);
    ImagePtr narrow = makePatternImage(3, 3, 8);
    saveChecked(FIF_PNG, narrow.get(), fixtures_->file("narrow.png"), FIC_MINISBLACK);
    ImagePtr low = makePatternImage(4, 2, 8);
    saveChecked(FIF_PNG, low.get(), fixtures_->file("low.png"), FIC_MINISBLACK);
    // The library refuses to insert such a channel itself, so the size check
    // must still hold where the values are copied directly.
    ImagePtr narrowColours = makePatternImage(3, 3, 8);
    // Its colour palette makes it load as a palette image, not as grey, while its size still
    // differs.
    setPalette(narrowColours.get(), colourPalette());
    saveChecked(FIF_PNG, narrowColours.get(), fixtures_->file("narrow-colours.png"), FIC_PALETTE);
    // Wrong in depth and in size: the depth is reported.
    ImagePtr four(FreeImage_Allocate(3, 3, 4));
    RGBQUAD* palette = FreeImage_GetPalette(four.get());
    // Sixteen entries with blue i*16 and red 200, so the palette is not grey and the file loads as
    // a palette image.
    for (unsigned i = 0; i < 16; ++i) palette[i] = RGBQUAD{static_cast<BYTE>(i * 16), 0, 200, 0};
    saveChecked(FIF_PNG, four.get(), fixtures_->file("four.png"), FIC_PALETTE);
  }
  static void TearDownTestSuite() {
    delete fixtures_;
    fixtures_ = nullptr;
  }
  static TempDir* fixtures_;
};

TempDir* AlphaRefusal::fixtures_ = nullptr;

TEST_P(AlphaRefusal, NamesTheProblemAndWritesNothing) {
  const Refusal& refusal = GetParam();
  // Snapshot taken per case, since earlier cases ran in the same folder.
  const Files before = fixtures_->entries();
  const RunResult run = runImbrix(refusal.arguments, fixtures_->path());
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, refusal.out);
  EXPECT_EQ(fixtures_->entries(), before);
}

// The message the tool prints when the colour and alpha sizes differ; every case that uses it
// differs from rgb.png's 4 x 3 in width or height only.
const std::string kSizesDiffer = "Error: Failed to add alpha channel to image, out of memory!\n";

// The order of the checks shows here: the colour file's depth is checked before the alpha file is
// loaded, and the alpha depth before the sizes, as four.png shows. Reading a PNG with -ftga opens
// the file, so only the tool's own load error appears.
INSTANTIATE_TEST_SUITE_P(
    Cases, AlphaRefusal,
    ::testing::Values(
        Refusal{"SplitOf24Bits",
                {"-fpng", "-s", "rgb.png", "c.png", "a.png"},
                "Error: File is not 32bpp: rgb.png\n"},
        Refusal{"SplitOf8Bits",
                {"-fpng", "-s", "grey.png", "c.png", "a.png"},
                "Error: File is not 32bpp: grey.png\n"},
        Refusal{"SplitOfMissingFile",
                {"-fpng", "-s", "none.png", "c.png", "a.png"},
                kLoadMissing + "none.png\nError: Failed to load none.png\n"},
        Refusal{"SplitReadsWithTheGivenFormatOnly",
                {"-ftga", "-s", "rgba.png", "c.png", "a.png"},
                "Error: Failed to load rgba.png\n"},
        Refusal{"JoinOf32BitColour",
                {"-fpng", "-j", "rgba.png", "grey.png", "out.png"},
                "Error: File is not 24bpp: rgba.png\n"},
        Refusal{"JoinWithBothDepthsWrongNamesTheColourFile",
                {"-fpng", "-j", "grey.png", "rgb.png", "out.png"},
                "Error: File is not 24bpp: grey.png\n"},
        Refusal{"JoinNeverOpensTheAlphaFileAfterABadColourFile",
                {"-fpng", "-j", "rgba.png", "none.png", "out.png"},
                "Error: File is not 24bpp: rgba.png\n"},
        Refusal{"JoinOfMissingColourFile",
                {"-fpng", "-j", "none.png", "grey.png", "out.png"},
                kLoadMissing + "none.png\nError: Failed to load none.png\n"},
        Refusal{"JoinOfMissingAlphaFile",
                {"-fpng", "-j", "rgb.png", "none.png", "out.png"},
                kLoadMissing + "none.png\nError: Failed to load none.png\n"},
        Refusal{"JoinOf24BitAlpha",
                {"-fpng", "-j", "rgb.png", "rgb.png", "out.png"},
                "Error: File is not 8bpp: rgb.png\n"},
        Refusal{"JoinOf32BitAlpha",
                {"-fpng", "-j", "rgb.png", "rgba.png", "out.png"},
                "Error: File is not 8bpp: rgba.png\n"},
        Refusal{"JoinOf4BitAlphaOfAnotherSize",
                {"-fpng", "-j", "rgb.png", "four.png", "out.png"},
                "Error: File is not 8bpp: four.png\n"},
        Refusal{"JoinOfNarrowerAlpha",
                {"-fpng", "-j", "rgb.png", "narrow.png", "out.png"},
                kSizesDiffer},
        Refusal{"JoinOfLowerAlpha", {"-fpng", "-j", "rgb.png", "low.png", "out.png"}, kSizesDiffer},
        Refusal{"JoinOfNarrowerColourPalettedAlpha",
                {"-fpng", "-j", "rgb.png", "narrow-colours.png", "out.png"},
                kSizesDiffer}),
    [](const auto& tested) { return std::string(tested.param.name); });

// The alpha bytes take each 8-bit pixel's raw value, not its palette colour.
struct PaletteCase {
  const char* name;
  FormatName format;
  Bytes palette;
  // The colour type that saveChecked requires of the alpha file after it is reloaded.
  FREE_IMAGE_COLOR_TYPE loadsAs;
};

void PrintTo(const PaletteCase& palette, std::ostream* os) { *os << palette.name; }

class AlphaJoinPalette : public ::testing::TestWithParam<PaletteCase> {};

TEST_P(AlphaJoinPalette, AlphaIsTheRawIndex) {
  const PaletteCase& palette = GetParam();
  const std::string colourFile = std::string("c.") + palette.format.extension;
  const std::string alphaFile = std::string("a.") + palette.format.extension;
  const std::string out = std::string("out.") + palette.format.extension;
  TempDir dir;
  ImagePtr colour = makePatternImage(5, 3, 24, 4);
  saveChecked(palette.format.format, colour.get(), dir.file(colourFile), FIC_RGB);
  ImagePtr alpha = makePatternImage(5, 3, 8, 5);
  // Indexes 0 and 255 are set at two corners, so both extremes reach the alpha byte.
  setPixel(alpha.get(), 0, 0, {0});
  setPixel(alpha.get(), 4, 2, {255});
  // Replaces the palette, so the colour an index shows differs from the index itself.
  setPalette(alpha.get(), palette.palette);
  saveChecked(palette.format.format, alpha.get(), dir.file(alphaFile), palette.loadsAs);

  const RunResult run = runImbrix(
      {formatOption(palette.format.format), "-j", colourFile, alphaFile, out}, dir.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(dir.entries(), (Files{colourFile, alphaFile, out}));
  ImagePtr joined = loadBack(palette.format.format, dir.file(out));
  ASSERT_TRUE(joined);
  ASSERT_EQ(FreeImage_GetBPP(joined.get()), 32u);
  // joinedRows takes the raw index, so a join that used the palette colours would fail here.
  EXPECT_EQ(pixelRows(joined.get()), joinedRows(colour.get(), alpha.get()));
}

// In the reversed grey ramp, index 0 shows white, yet the expected alpha is still 0; in the grey
// ramp, index and grey match, so only the colour cases and the reversed ramp can tell the two
// apart.
INSTANTIATE_TEST_SUITE_P(
    Cases, AlphaJoinPalette,
    ::testing::Values(PaletteCase{"PngColours", kPng, colourPalette(), FIC_PALETTE},
                      PaletteCase{"TgaColours", kTga, colourPalette(), FIC_PALETTE},
                      PaletteCase{"TgaReversedGreyRamp", kTga, reversedGreyRamp(), FIC_MINISWHITE},
                      PaletteCase{"PngGreyRamp", kPng, greyRamp(), FIC_MINISBLACK}),
    [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace
}  // namespace imbrix::test
