// -a as a user meets it: the pages the file holds afterwards, and a file left
// exactly as it was, with no working file beside it, whenever a run fails.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "pages/page_fixtures.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace imbrix::test {
namespace {

// The file holds exactly these pages, in this order.
void expectPages(FREE_IMAGE_FORMAT format, const std::string& path,
                 const std::vector<FIBITMAP*>& expected) {
  const std::vector<ImagePtr> pages = readPages(format, path);
  ASSERT_EQ(pages.size(), expected.size());
  for (size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE("page " + std::to_string(i));
    expectSameImage(pages[i].get(), expected[i]);
  }
}

TEST(PageAppend, IconPagesKeepTheirOrderAndAreNotSorted) {
  TempDir dir;
  const ImagePtr small = makePage(16, 16, 32, 1);
  const ImagePtr large = makePage(48, 48, 32, 2);
  const ImagePtr middle = makePage(32, 32, 32, 3);
  writeMultipage(FIF_ICO, dir.file("icon.ico"), {small.get(), large.get()});
  writeMultipage(FIF_ICO, dir.file("page.ico"), {middle.get()});

  const RunResult run = runImbrix({"-fico", "-a", "icon.ico", "page.ico"}, dir.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"icon.ico", "page.ico"}));
  expectPages(FIF_ICO, dir.file("icon.ico"), {small.get(), large.get(), middle.get()});
}

TEST(PageAppend, PageOfAnotherDepthGoesInUnchanged) {
  TempDir dir;
  const ImagePtr first = makePage(20, 10, 24, 1);
  const ImagePtr second = makePage(9, 7, 32, 2);
  const ImagePtr palette = makePage(13, 5, 8, 3);
  writeMultipage(FIF_TIFF, dir.file("scan.tif"), {first.get(), second.get()});
  writeMultipage(FIF_TIFF, dir.file("page.tif"), {palette.get()});

  const RunResult run = runImbrix({"-ftif", "-a", "scan.tif", "page.tif"}, dir.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"scan.tif", "page.tif"}));
  expectPages(FIF_TIFF, dir.file("scan.tif"), {first.get(), second.get(), palette.get()});
}

TEST(PageAppend, OnlyTheFirstPageOfASeveralPageFileIsAppended) {
  TempDir dir;
  const ImagePtr existing = makePage(20, 10, 24, 1);
  const ImagePtr wanted = makePage(6, 6, 24, 2);
  const ImagePtr ignored = makePage(8, 8, 24, 3);
  writeMultipage(FIF_TIFF, dir.file("scan.tif"), {existing.get()});
  writeMultipage(FIF_TIFF, dir.file("pages.tif"), {wanted.get(), ignored.get()});

  const RunResult run = runImbrix({"-ftif", "-a", "scan.tif", "pages.tif"}, dir.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  expectPages(FIF_TIFF, dir.file("scan.tif"), {existing.get(), wanted.get()});
  expectPages(FIF_TIFF, dir.file("pages.tif"), {wanted.get(), ignored.get()});
}

TEST(PageAppendFailures, SizeTheIconWriterRefusesIsNoSuccess) {
  TempDir dir;
  const ImagePtr small = makePage(16, 16, 32, 1);
  const ImagePtr huge = makePage(300, 300, 32, 2);
  writeMultipage(FIF_ICO, dir.file("icon.ico"), {small.get()});
  writePngIcon(dir.file("huge.ico"), {huge.get()});
  const std::string before = readFile(dir.file("icon.ico"));

  const RunResult run = runImbrix({"-fico", "-a", "icon.ico", "huge.ico"}, dir.path());
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out,
            "Error: Unsupported icon size: width x height = 300 x 300\n"
            "Error: Failed to save icon.ico\n");
  EXPECT_EQ(readFile(dir.file("icon.ico")), before);
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"icon.ico", "huge.ico"}));
}

TEST(PageAppendFailures, SingleImageFormatsAreRefusedUntouched) {
  const std::vector<std::pair<FREE_IMAGE_FORMAT, std::string>> formats = {
      {FIF_PNG, "png"}, {FIF_TARGA, "tga"}, {FIF_BMP, "bmp"}};
  for (const auto& [format, extension] : formats) {
    SCOPED_TRACE(extension);
    TempDir dir;
    const std::string sheet = "sheet." + extension;
    const std::string page = "page." + extension;
    saveFixture(format, makePage(8, 8, 24, 1).get(), dir.file(sheet));
    saveFixture(format, makePage(8, 8, 24, 2).get(), dir.file(page));
    const std::string before = readFile(dir.file(sheet));

    const RunResult run = runImbrix({"-f" + extension, "-a", sheet, page}, dir.path());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "Error: Format cannot hold several pages: " + sheet + "\n");
    EXPECT_EQ(readFile(dir.file(sheet)), before);
    EXPECT_EQ(dir.entries(), (std::set<std::string>{sheet, page}));
  }
}

TEST(PageAppendFailures, MissingMultipageFileIsNotCreated) {
  TempDir dir;
  writeMultipage(FIF_ICO, dir.file("page.ico"), {makePage(16, 16, 8, 1).get()});
  const RunResult run = runImbrix({"-fico", "-a", "missing.ico", "page.ico"}, dir.path());
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, "Error: Failed to load multipage file missing.ico\n");
  EXPECT_EQ(dir.entries(), std::set<std::string>{"page.ico"});
}

TEST(PageAppendFailures, UnreadablePageLeavesTheFileAsItWas) {
  struct PageCase {
    const char* page;
    const char* out;
  };
  const std::vector<PageCase> cases = {
      {"missing.ico",
       "Error: FreeImage_Load: failed to open file missing.ico\n"
       "Error: Failed to load missing.ico\n"},
      // Read with the reader -f names only, never probed for its own format.
      {"page.png", "Error: File is not an ICO file\nError: Failed to load page.png\n"},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.page);
    TempDir dir;
    writeMultipage(FIF_ICO, dir.file("icon.ico"), {makePage(16, 16, 4, 1).get()});
    saveFixture(FIF_PNG, makePage(16, 16, 24, 2).get(), dir.file("page.png"));
    const std::string before = readFile(dir.file("icon.ico"));

    const RunResult run = runImbrix({"-fico", "-a", "icon.ico", c.page}, dir.path());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(readFile(dir.file("icon.ico")), before);
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"icon.ico", "page.png"}));
  }
}

}  // namespace
}  // namespace imbrix::test
