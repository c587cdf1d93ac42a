// -a as a user meets it: the pages the file holds afterwards, and a file left
// exactly as it was, with no working file beside it, whenever a run fails.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "pages/page_fixtures.h"
#include "support/format_names.h"
#include "support/images.h"
#include "support/pillow.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace imbrix::test {
namespace {

// The file holds exactly these pages, in this order.
void expectPages(FREE_IMAGE_FORMAT format, const std::string& path,
                 const std::vector<FIBITMAP*>& expected) {
  const std::vector<ImagePtr> pages = readPages(format, path);
  // The sizes must match before the loop indexes expected by the positions of the read pages.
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

  // -f names the format, and -a appends the page file's first page to the first file; the run
  // happens inside dir.
  const RunResult run = runImbrix({"-fico", "-a", "icon.ico", "page.ico"}, dir.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  // Only the two inputs remain, so no working file was left beside the icon.
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"icon.ico", "page.ico"}));
  // The 48 x 48 entry stays before the 32 x 32 one appended after it.
  expectPages(FIF_ICO, dir.file("icon.ico"), {small.get(), large.get(), middle.get()});
}

TEST(PageAppend, PageOfAnotherDepthGoesInUnchanged) {
  TempDir dir;
  const ImagePtr first = makePage(20, 10, 24, 1);
  const ImagePtr second = makePage(9, 7, 32, 2);
  // An 8-bit palette page joins 24- and 32-bit pages without being converted to their depth.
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

// pages.tif has two pages, and only its first one, wanted, should land in scan.tif.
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
  // pages.tif is only read, so it still holds both of its pages.
  expectPages(FIF_TIFF, dir.file("scan.tif"), {existing.get(), wanted.get()});
  expectPages(FIF_TIFF, dir.file("pages.tif"), {wanted.get(), ignored.get()});
}

// What libtiff's tiffinfo says of the file's last directory.
std::string lastDirectoryInfo(const TempDir& dir, const std::string& name) {
  const std::string info = runChecked({"/usr/bin/tiffinfo", name}, dir.path());
  const std::size_t last = info.rfind("TIFF Directory at offset");
  // Keeping only what follows the heading's line drops the offset, which differs between the two
  // files; when there is no heading, the whole output is returned.
  return last == std::string::npos ? info : info.substr(info.find('\n', last));
}

// The one page file, among those of a split, whose name starts with `prefix`.
std::string pageFileNamed(const TempDir& dir, const std::string& prefix) {
  for (const std::string& name : dir.entries()) {
    // rfind from position 0 is a starts-with test, and entries come sorted, so the first matching
    // name wins.
    if (name.rfind(prefix, 0) == 0) return name;
  }
  ADD_FAILURE() << "no page file " << prefix;
  // ADD_FAILURE is non-fatal, so a name is still returned and the test goes on.
  return prefix;
}

// A TIFF page file goes in as it is stored, as a split writes page files:
// its fields, compression and strips or tiles, never decoded and encoded
// again.
TEST(PageAppendTiff, APageFileGoesInAsStored) {
  const struct {
    const char* what;
    std::vector<std::vector<std::string>> make;  // commands that write page.tif
  } cases[] = {
      {"LZW with a predictor, by ImageMagick",
       {{"/usr/bin/convert", "-size", "33x17", "plasma:", "-compress", "lzw", "-define",
         "tiff:predictor=2", "page.tif"}}},
      {"Deflate tiles with alpha, by tiffcp",
       {{"/usr/bin/convert", "-size", "40x24", "plasma:", "-alpha", "set", "-channel", "A", "-fx",
         "i/w", "rgba.tif"},
        {"/usr/bin/tiffcp", "-c", "zip", "-t", "-w", "16", "-l", "16", "rgba.tif", "page.tif"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // scan.tif holds two pages, so the appended page is page 2.
    writeMultipage(FIF_TIFF, dir.file("scan.tif"),
                   {makePage(20, 10, 24, 1).get(), makePage(9, 7, 32, 2).get()});
    // Each case's commands run in order; the tiffcp case needs rgba.tif from its first command.
    for (const std::vector<std::string>& command : c.make) runChecked(command, dir.path());
    const RunResult run = runImbrix({"-ftif", "-a", "scan.tif", "page.tif"}, dir.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");

    // The appended directory must read the same to libtiff as the page file's directory,
    // compression and layout included.
    EXPECT_EQ(lastDirectoryInfo(dir, "scan.tif"), lastDirectoryInfo(dir, "page.tif"));
    EXPECT_EQ(pillowPagePixels(dir, "scan.tif").at(2), pillowPixels(dir, {"page.tif"}).at(0));
    // A split copies the new page as stored, as it copies the page file.
    ASSERT_EQ(runImbrix({"-ftif", "-m", "scan.tif", "s", ".tif"}, dir.path()).exitCode, 0);
    ASSERT_EQ(runImbrix({"-ftif", "-m", "page.tif", "q", ".tif"}, dir.path()).exitCode, 0);
    // s2- is scan.tif's third page and q0- the page file's only page, so their page files must be
    // equal byte for byte.
    EXPECT_EQ(readFile(dir.file(pageFileNamed(dir, "s2-"))),
              readFile(dir.file(pageFileNamed(dir, "q0-"))));
  }
}

TEST(PageAppendFailures, SizeTheIconWriterRefusesIsNoSuccess) {
  TempDir dir;
  const ImagePtr small = makePage(16, 16, 32, 1);
  // writePngIcon can store 300 x 300, but saving it into icon.ico is refused, as the expected
  // error line shows.
  const ImagePtr huge = makePage(300, 300, 32, 2);
  writeMultipage(FIF_ICO, dir.file("icon.ico"), {small.get()});
  writePngIcon(dir.file("huge.ico"), {huge.get()});
  const std::string before = readFile(dir.file("icon.ico"));

  const RunResult run = runImbrix({"-fico", "-a", "icon.ico", "huge.ico"}, dir.path());
  // Exit code 2 comes with the writer's error and the failed save on stdout, the icon's bytes
  // unchanged and no leftover file.
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out,
            "Error: Unsupported icon size: width x height = 300 x 300\n"
            "Error: Failed to save icon.ico\n");
  EXPECT_EQ(readFile(dir.file("icon.ico")), before);
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"icon.ico", "huge.ico"}));
}

TEST(PageAppendFailures, SingleImageFormatsAreRefusedUntouched) {
  // Each of these formats holds one image, so -a is refused and the sheet keeps its bytes.
  for (const FREE_IMAGE_FORMAT format : {FIF_PNG, FIF_TARGA, FIF_BMP}) {
    const std::string extension = extensionOf(format);
    SCOPED_TRACE(extension);
    TempDir dir;
    const std::string sheet = "sheet." + extension;
    const std::string page = "page." + extension;
    saveFixture(format, makePage(8, 8, 24, 1).get(), dir.file(sheet));
    saveFixture(format, makePage(8, 8, 24, 2).get(), dir.file(page));
    const std::string before = readFile(dir.file(sheet));

    // -f takes the extension as the format name.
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
  // Only page.ico remains, so the missing target was not created.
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
    // page.png exists in every case, so the same set of entries is expected for both.
    saveFixture(FIF_PNG, makePage(16, 16, 24, 2).get(), dir.file("page.png"));
    const std::string before = readFile(dir.file("icon.ico"));

    const RunResult run = runImbrix({"-fico", "-a", "icon.ico", c.page}, dir.path());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(readFile(dir.file("icon.ico")), before);
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"icon.ico", "page.png"}));
  }
}

struct stat statOf(const std::string& path) {
  struct stat info {};
  // EXPECT rather than ASSERT: a failed stat is reported and the zero-filled struct is returned.
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info;
}

// A TIFF grows in place: the same file, reached by every link to it, with its
// extended attributes, the former bytes where they were.
TEST(PageAppendInPlace, TheFileKeepsItsInodeLinksAndAttributes) {
  TempDir dir;
  const ImagePtr first = makePage(20, 10, 24, 1);
  const ImagePtr added = makePage(9, 7, 32, 2);
  writeMultipage(FIF_TIFF, dir.file("scan.tif"), {first.get()});
  writeMultipage(FIF_TIFF, dir.file("page.tif"), {added.get()});
  // A hard link gives the file a second name, which only stays in step if the file is changed in
  // place.
  ASSERT_EQ(link(dir.file("scan.tif").c_str(), dir.file("linked.tif").c_str()), 0);
  // A 7-byte user extended attribute, which a newly created file would not carry.
  ASSERT_EQ(setxattr(dir.file("scan.tif").c_str(), "user.origin", "scanner", 7, 0), 0);
  const struct stat before = statOf(dir.file("scan.tif"));
  const std::string formerBytes = readFile(dir.file("scan.tif"));

  const RunResult run = runImbrix({"-ftif", "-a", "scan.tif", "page.tif"}, dir.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  const struct stat after = statOf(dir.file("scan.tif"));
  // The same inode shows the file was grown in place rather than replaced by another file.
  EXPECT_EQ(after.st_ino, before.st_ino);
  // Two links still point at it, and linked.tif reads the same bytes below.
  EXPECT_EQ(after.st_nlink, 2u);
  EXPECT_EQ(after.st_mode, before.st_mode);
  char origin[16] = {};
  // getxattr returns the value's length, which is 7 for scanner.
  EXPECT_EQ(getxattr(dir.file("scan.tif").c_str(), "user.origin", origin, sizeof origin), 7);
  EXPECT_STREQ(origin, "scanner");
  EXPECT_EQ(readFile(dir.file("linked.tif")), readFile(dir.file("scan.tif")));
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"scan.tif", "linked.tif", "page.tif"}));
  expectPages(FIF_TIFF, dir.file("scan.tif"), {first.get(), added.get()});
  // The former bytes are the start of the file, but for the last link.
  const std::string grown = readFile(dir.file("scan.tif"));
  ASSERT_GT(grown.size(), formerBytes.size());
  size_t differing = 0;
  for (size_t i = 0; i < formerBytes.size(); ++i) {
    if (formerBytes[i] != grown[i]) ++differing;
  }
  // Up to four bytes may differ, the size of a classic TIFF directory link.
  EXPECT_LE(differing, 4u);
}

// A run that fails anywhere leaves the very file as it was, byte for byte.
TEST(PageAppendInPlace, FailuresLeaveTheFileAsItWas) {
  struct FailureCase {
    const char* what;
    const char* page;
    long sizeLimit;  // beyond the file's former size; -1 for none
    const char* out;
  };
  // The two full-disk cases cut the write early and late in the page, and the third fails on
  // reading the page.
  const FailureCase cases[] = {
      {"a full disk early in the page", "page.tif", 100, "Error: Failed to save m.tif\n"},
      {"a full disk late in the page", "page.tif", 3000, "Error: Failed to save m.tif\n"},
      {"a page that cannot be read", "missing.tif", -1,
       "Error: FreeImage_Load: failed to open file missing.tif\n"
       "Error: Failed to load missing.tif\n"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeMultipage(FIF_TIFF, dir.file("m.tif"), {makePage(40, 30, 24, 1).get()});
    saveFixture(FIF_TIFF, noiseImage(32, 24, 2).get(), dir.file("page.tif"));
    const std::string before = readFile(dir.file("m.tif"));
    const ino_t inode = statOf(dir.file("m.tif")).st_ino;
    // The limit counts from the former size: a 4000-byte m.tif with sizeLimit 100 allows 4100
    // bytes, so the write fails 100 bytes into the growth; -1 stays -1, meaning no limit.
    const long limit = c.sizeLimit < 0 ? -1 : static_cast<long>(before.size()) + c.sizeLimit;

    const RunResult run =
        runImbrix({"-ftif", "-a", "m.tif", c.page}, dir.path(), RunLimits{limit, 120});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, c.out);
    // After a failure the file must have the same bytes and the same inode, so it was neither left
    // altered nor replaced by another file.
    EXPECT_EQ(readFile(dir.file("m.tif")), before);
    EXPECT_EQ(statOf(dir.file("m.tif")).st_ino, inode);
    // No working file is left beside it.
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"m.tif", "page.tif"}));
  }
}

}  // namespace
}  // namespace imbrix::test
