// A rewrite in place keeps one image: on a file of several pages it is
// refused, and the file stays exactly as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "image/formats/byte_source.h"
#include "image/formats/tiff_directory.h"
#include "pages/page_fixtures.h"
#include "support/run.h"
#include "support/temp_dir.h"
#include "support/tiff_file.h"
#include "support/tiff_pages.h"

namespace imbrix::test {
namespace {

const std::string kRefused = "Error: Cannot rewrite a file of several pages as one image: ";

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
    ImagePtr first = makePage(16, 16,
                              c.arguments[1] == "-s"   ? 32
                              : c.arguments[1] == "-j" ? 24
                                                       : 8,
                              1);
    ImagePtr second = makePage(16, 16, 8, 2);
    writeMultipage(c.format, dir.file("sheet"), {first.get(), second.get()});
    saveFixture(c.format, makePage(16, 16, 8, 3).get(), dir.file("tile"));
    saveFixture(c.format, makePage(16, 16, 8, 4).get(), dir.file("a"));
    ASSERT_EQ(symlink("sheet", dir.file("link").c_str()), 0);
    const std::string before = readFile(dir.file("sheet"));

    const RunResult run = runImbrix(c.arguments, dir.path());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, kRefused + c.named + "\n");
    EXPECT_EQ(readFile(dir.file("sheet")), before);
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"a", "link", "sheet", "tile"}));
  }
}

// The library counts a directory the chain links to as a page even where one
// of its fields points past the end, so a rewrite of the first page alone
// would drop it.
TEST(InPlaceRewrites, CountEveryDirectoryTheChainLinksTo) {
  Bytes file = tiffFile({rgb48TiffPage(4, 2, false), rgb48TiffPage(3, 1, false)}, false);
  const std::optional<TiffChain> chain = readTiffChain(MemorySource(file.data(), file.size()));
  ASSERT_TRUE(chain && chain->directories.size() == 2);
  // The third field, BitsPerSample, holds its three values at an offset.
  const std::uint64_t bitsPerSampleAt = chain->directories[1] + 2 + 12 * std::uint64_t{2} + 8;
  for (unsigned i = 0; i < 4; ++i) file.at(bitsPerSampleAt + i) = 0xF0;
  TempDir dir;
  const std::string bytes(file.begin(), file.end());
  writeFile(dir.file("sheet"), bytes);

  const RunResult run = runImbrix({"-ftif", "-ctif", "sheet", "sheet"}, dir.path());
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, kRefused + "sheet\n");
  EXPECT_EQ(readFile(dir.file("sheet")), bytes);
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"sheet"}));
}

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
