// A rewrite in place keeps one image: on a file of several pages it is
// refused, and the file stays exactly as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "pages/page_fixtures.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace imbrix::test {
namespace {

// The start of the refusal message; the run adds the named file and a newline, and exits with 2.
const std::string kRefused = "Error: Cannot rewrite a file of several pages as one image: ";

// One command that would rewrite "sheet" through some path; named is that path as written in the
// arguments, so "./sheet" and "link" stay as given.
struct InPlaceCase {
  const char* what;
  FREE_IMAGE_FORMAT format;
  std::vector<std::string> arguments;  // in the folder that holds "sheet" (and "tile")
  std::string named;                   // the file the refusal names
};

TEST(InPlaceRewrites, OfASeveralPageFileAreRefusedAndChangeNothing) {
  const InPlaceCase cases[] = {
      {"-i on a two-page TIFF sheet",
       FIF_TIFF,
       {"-ftif", "-i", "-w16", "-h16", "-c0", "sheet", "tile"},
       "sheet"},
      {"-c of a two-page TIFF onto itself",
       FIF_TIFF,
       {"-ftif", "-ctif", "sheet", "sheet"},
       "sheet"},
      {"-c of a TIFF onto itself as PNG", FIF_TIFF, {"-ftif", "-cpng", "sheet", "sheet"}, "sheet"},
      {"-c of a two-image icon onto itself",
       FIF_ICO,
       {"-fico", "-cico", "sheet", "./sheet"},
       "./sheet"},
      {"-c onto a link to itself", FIF_TIFF, {"-ftif", "-ctif", "sheet", "link"}, "link"},
      {"-s whose alpha file is the input",
       FIF_TIFF,
       {"-ftif", "-s", "sheet", "c", "sheet"},
       "sheet"},
      {"-j whose output is the colour file",
       FIF_TIFF,
       {"-ftif", "-j", "sheet", "a", "sheet"},
       "sheet"},
  };
  for (const InPlaceCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // The first page's depth follows the operation: 32 bits for -s, 24 for -j, 8 otherwise; the
    // second page is always 8 bits.
    ImagePtr first = makePage(16, 16,
                              c.arguments[1] == "-s"   ? 32
                              : c.arguments[1] == "-j" ? 24
                                                       : 8,
                              1);
    ImagePtr second = makePage(16, 16, 8, 2);
    // sheet holds two pages in the case's format, which is what each rewrite must refuse.
    writeMultipage(c.format, dir.file("sheet"), {first.get(), second.get()});
    saveFixture(c.format, makePage(16, 16, 8, 3).get(), dir.file("tile"));
    saveFixture(c.format, makePage(16, 16, 8, 4).get(), dir.file("a"));
    // The relative target resolves inside the temporary folder, so link names sheet.
    ASSERT_EQ(symlink("sheet", dir.file("link").c_str()), 0);
    // The byte-for-byte snapshot that the refused run must leave unchanged.
    const std::string before = readFile(dir.file("sheet"));

    const RunResult run = runImbrix(c.arguments, dir.path());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, kRefused + c.named + "\n");
    EXPECT_EQ(readFile(dir.file("sheet")), before);
    // No output such as "c" may appear, and no file may be removed.
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"a", "link", "sheet", "tile"}));
  }
}

// A one-page file may be rewritten onto itself, and -c of a two-page file into another file keeps
// only the first page, as the read-back checks.
TEST(InPlaceRewrites, OfASinglePageOrToAnotherFileGoAhead) {
  TempDir dir;
  ImagePtr page = makePage(16, 16, 8, 1);
  writeMultipage(FIF_TIFF, dir.file("one.tif"), {page.get()});
  writeMultipage(FIF_TIFF, dir.file("two.tif"), {page.get(), makePage(16, 16, 8, 2).get()});
  EXPECT_EQ(runImbrix({"-ftif", "-ctif", "one.tif", "one.tif"}, dir.path()).exitCode, 0);
  EXPECT_EQ(runImbrix({"-ftif", "-ctif", "two.tif", "first.tif"}, dir.path()).exitCode, 0);
  const std::vector<ImagePtr> pages = readPages(FIF_TIFF, dir.file("first.tif"));
  ASSERT_EQ(pages.size(), 1u);
  expectSameImage(pages[0].get(), page.get());
}

}  // namespace
}  // namespace imbrix::test
