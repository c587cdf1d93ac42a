// -m as a user meets it: the page files produced, their names, formats and
// pixels, and the failures on the way.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "pages/page_fixtures.h"
#include "support/format_names.h"
#include "support/run.h"
#include "support/temp_dir.h"
#include "support/tiff_file.h"

namespace imbrix::test {
namespace {

struct PageShape {
  unsigned width, height, bpp;
};

// Seeds count up from 1, so pages of equal shape still hold different pixels.
std::vector<ImagePtr> makePages(const std::vector<PageShape>& shapes) {
  std::vector<ImagePtr> pages;
  pages.reserve(shapes.size());
  unsigned seed = 1;
  for (const PageShape& shape : shapes) {
    pages.push_back(makePage(shape.width, shape.height, shape.bpp, seed++));
  }
  return pages;
}

// The pointers are borrowed; images must outlive every use of the returned handles.
std::vector<FIBITMAP*> handles(const std::vector<ImagePtr>& images) {
  std::vector<FIBITMAP*> raw;
  raw.reserve(images.size());
  for (const ImagePtr& image : images) raw.push_back(image.get());
  return raw;
}

// The file holds exactly one page, written in `format`, equal to `expected`.
void expectSinglePageFile(FREE_IMAGE_FORMAT format, const std::string& path, FIBITMAP* expected) {
  SCOPED_TRACE(path);
  // The type is detected from the file's content, which matters when the suffix names another
  // format.
  EXPECT_EQ(FreeImage_GetFileType(path.c_str(), 0), format);
  const std::vector<ImagePtr> pages = readPages(format, path);
  // Returns before pages[0] is read from an empty result.
  ASSERT_EQ(pages.size(), 1u);
  expectSameImage(pages[0].get(), expected);
}

class PageSplit : public ::testing::Test {
 protected:
  // Runs before each PageSplit test, making three pages at 4, 8 and 32 bits so that each output
  // file must keep its own depth.
  void SetUp() override {
    icon_ = makePages({{16, 16, 4}, {32, 32, 8}, {48, 48, 32}});
    writeMultipage(FIF_ICO, dir_.file("icon.ico"), handles(icon_));
  }

  TempDir dir_;
  std::vector<ImagePtr> icon_;
};

TEST_F(PageSplit, IconGivesOneIconPerImageAtItsOwnDepth) {
  const std::string before = readFile(dir_.file("icon.ico"));
  // Arguments are format, -m, input, prefix and suffix; the run happens in dir_, so the relative
  // names resolve there, and page numbers start at 0.
  const RunResult run = runImbrix({"-fico", "-m", "icon.ico", "icon_", ".ico"}, dir_.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  const std::vector<std::string> names = {"icon_0-16x16-4.ico", "icon_1-32x32-8.ico",
                                          "icon_2-48x48-32.ico"};
  // Set equality also fails on any extra file the run leaves behind.
  EXPECT_EQ(dir_.entries(), (std::set<std::string>{"icon.ico", names[0], names[1], names[2]}));
  for (size_t i = 0; i < names.size(); ++i) {
    expectSinglePageFile(FIF_ICO, dir_.file(names[i]), icon_[i].get());
  }
  // Splitting must leave the input file byte for byte as it was.
  EXPECT_EQ(readFile(dir_.file("icon.ico")), before);
}

TEST_F(PageSplit, SuffixAndPrefixAreTakenAsTheyStand) {
  struct NameCase {
    const char* prefix;
    const char* suffix;
    std::vector<std::string> names;
  };
  const std::vector<NameCase> cases = {
      {"", "", {"0-16x16-4", "1-32x32-8", "2-48x48-32"}},
      // The suffix names a file type the pages are not written in.
      {"x.", ".png", {"x.0-16x16-4.png", "x.1-32x32-8.png", "x.2-48x48-32.png"}},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(std::string("prefix '") + c.prefix + "' suffix '" + c.suffix + "'");
    // Each case gets its own directory, so its listing holds only its own outputs.
    TempDir dir;
    writeMultipage(FIF_ICO, dir.file("icon.ico"), handles(icon_));
    const RunResult run = runImbrix({"-fico", "-m", "icon.ico", c.prefix, c.suffix}, dir.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(dir.entries(),
              (std::set<std::string>{"icon.ico", c.names[0], c.names[1], c.names[2]}));
    for (size_t i = 0; i < c.names.size(); ++i) {
      expectSinglePageFile(FIF_ICO, dir.file(c.names[i]), icon_[i].get());
    }
  }
}

TEST(PageSplitTiff, OneTiffPerDirectoryEqualShapesKeptApartByNumber) {
  TempDir dir;
  // The first two shapes are equal, so only the page number keeps p0 and p1 from overwriting each
  // other.
  const std::vector<ImagePtr> pages = makePages({{20, 10, 24}, {20, 10, 24}, {12, 12, 8}});
  writeMultipage(FIF_TIFF, dir.file("scan.tif"), handles(pages));
  const RunResult run = runImbrix({"-ftif", "-m", "scan.tif", "p", ".tif"}, dir.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  // libtiff's messages must not reach stderr on a sound file.
  EXPECT_EQ(run.err, "");
  const std::vector<std::string> names = {"p0-20x10-24.tif", "p1-20x10-24.tif", "p2-12x12-8.tif"};
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"scan.tif", names[0], names[1], names[2]}));
  for (size_t i = 0; i < names.size(); ++i) {
    expectSinglePageFile(FIF_TIFF, dir.file(names[i]), pages[i].get());
  }
}

TEST(PageSplitSingleImageFormats, ThePageCannotBeLocked) {
  for (const FREE_IMAGE_FORMAT format : {FIF_PNG, FIF_TARGA, FIF_BMP}) {
    const std::string extension = extensionOf(format);
    SCOPED_TRACE(extension);
    TempDir dir;
    const std::string name = "image." + extension;
    saveFixture(format, makePage(8, 8, 24, 1).get(), dir.file(name));
    const RunResult run =
        runImbrix({"-f" + extension, "-m", name, "p", "." + extension}, dir.path());
    // PNG, TARGA and BMP files hold one image each; the run exits with 2 and writes no page file.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "Error: Error locking page\n");
    EXPECT_EQ(dir.entries(), std::set<std::string>{name});
  }
}

TEST(PageSplitFailures, IconListingNoImagesWritesNothing) {
  TempDir dir;
  // A bare header whose image count is zero: the run succeeds and writes nothing.
  writeFile(dir.file("empty.ico"), std::string("\0\0\1\0\0\0", 6));
  const RunResult run = runImbrix({"-fico", "-m", "empty.ico", "p", ".ico"}, dir.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(dir.entries(), std::set<std::string>{"empty.ico"});
}

TEST(PageSplitFailures, RefusedPageEndsTheRunAndKeepsThePagesBefore) {
  TempDir dir;
  // The 300x300 page is one the icon writer refuses, which is why writePngIcon stores it as a PNG
  // entry.
  const std::vector<ImagePtr> pages = makePages({{16, 16, 32}, {300, 300, 32}, {32, 32, 32}});
  writePngIcon(dir.file("large.ico"), handles(pages));
  const RunResult run = runImbrix({"-fico", "-m", "large.ico", "q", ".ico"}, dir.path());
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out,
            "Error: Unsupported icon size: width x height = 300 x 300\n"
            "Error: Failed to save q1-300x300-32.ico\n");
  // q0 stays on disk and q2 is never written: the first refused page ends the run.
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"large.ico", "q0-16x16-32.ico"}));
  expectSinglePageFile(FIF_ICO, dir.file("q0-16x16-32.ico"), pages[0].get());
}

// The tool's reader follows a chain of one directory that libtiff refuses
// to read (no strips): the library reports no pages, and the file is one
// that cannot be opened. A file that is no TIFF at all has no pages to find.
TEST(PageSplitFailures, TiffTheLibraryCannotOpen) {
  TiffPage stripless;
  // Tags 256 and 257 are ImageWidth and ImageLength, each 4, with no strip offsets.
  stripless.fields = {tiffShorts(256, {4}, false), tiffShorts(257, {4}, false)};
  // The cases differ in outcome: the refused directory ends with a failed load and exit 2, while
  // text that is no TIFF is only reported and exits 0.
  const struct {
    const char* what;
    std::string bytes;
    int exitCode;
    std::string out;
  } cases[] = {
      {"a directory libtiff refuses", asText(tiffFile({stripless}, false)), 2,
       "Error: MissingRequired: TIFF directory is missing required \"StripOffsets\" field\n"
       "Error: Error while opening TIFF: data is invalid\n"
       "Error: Failed to load multipage file in.tif\n"},
      {"no TIFF", "not a TIFF at all", 0,
       "Error: Not a TIFF or MDI file, bad magic number 28526 (0x6f6e)\n"
       "Error: Error while opening TIFF: data is invalid\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeFile(dir.file("in.tif"), c.bytes);
    const RunResult run = runImbrix({"-ftif", "-m", "in.tif", "p", ".tif"}, dir.path());
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(dir.entries(), std::set<std::string>{"in.tif"});
  }
}

TEST(PageSplitFailures, MissingFile) {
  TempDir dir;
  const RunResult run = runImbrix({"-fico", "-m", "missing.ico", "p", ".ico"}, dir.path());
  EXPECT_EQ(run.exitCode, 2);
  // No output file is created, so the directory stays empty.
  EXPECT_EQ(run.out, "Error: Failed to load multipage file missing.ico\n");
  EXPECT_TRUE(dir.entries().empty());
}

TEST_F(PageSplit, PrefixInAMissingFolder) {
  // The folder is not created, so the first save fails, the run stops at page 0 and only the input
  // remains.
  const RunResult run = runImbrix({"-fico", "-m", "icon.ico", "nowhere/p", ".ico"}, dir_.path());
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out,
            "Error: FreeImage_Save: failed to open file nowhere/p0-16x16-4.ico\n"
            "Error: Failed to save nowhere/p0-16x16-4.ico\n");
  EXPECT_EQ(dir_.entries(), std::set<std::string>{"icon.ico"});
}

}  // namespace
}  // namespace imbrix::test
