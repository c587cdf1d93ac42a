// What the library reports reaches the user once, whole, on standard output,
// whatever the length of the file names in it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "pages/page_fixtures.h"
#include "support/run.h"
#include "support/temp_dir.h"
#include "support/tiff_file.h"

namespace imbrix::test {
namespace {

// A grey TIFF whose width is 0: libtiff says so three times a load.
std::string tiffOfWidthZero() {
  TiffPage page;
  for (const auto& [tag, value] :
       {std::pair{256, 0}, {257, 4}, {258, 8}, {259, 1}, {262, 1}, {277, 1}, {278, 4}}) {
    page.fields.push_back(tiffShorts(static_cast<std::uint16_t>(tag), {unsigned(value)}, false));
  }
  page.strip = Bytes(4, 0);
  return asText(tiffFile({page}, TiffLayout{false, false, true}));
}

const std::string kWidthZeroLines =
    "Error: TIFFScanlineSize64: Computed scanline size is zero\n"
    "Error: TIFFReadDirectory: Cannot handle zero scanline size\n"
    "Error: Error while opening TIFF: data is invalid\n";

TEST(LibraryMessages, EachIsPrintedOncePerRun) {
  TempDir dir;
  writeFile(dir.file("in.tif"), tiffOfWidthZero());
  const RunResult convert = runImbrix({"-ftif", "-cpng", "in.tif", "out.png"}, dir.path());
  EXPECT_EQ(convert.exitCode, 2);
  EXPECT_EQ(convert.out, kWidthZeroLines + "Error: Failed to load in.tif\n");

  // The library reads the file's directory twice, opening and locking the
  // page; it opens no page, and the split fails as for a file it cannot open.
  const RunResult split = runImbrix({"-ftif", "-m", "in.tif", "p", ".tif"}, dir.path());
  EXPECT_EQ(split.exitCode, 2);
  EXPECT_EQ(split.out, kWidthZeroLines + "Error: Failed to load multipage file in.tif\n");
}

// A relative name of nearly the system's path limit: `root`, nested folders
// of 200 characters each, then `leaf`.
std::string longName(const TempDir& dir, const std::string& root, const std::string& leaf,
                     bool makeFolders) {
  std::string name = root;
  for (int level = 0; level < 19; ++level) {
    name += std::string(200, static_cast<char>('a' + level)) + "/";
    if (makeFolders) mkdir(dir.file(name).c_str(), 0700);
  }
  return name + leaf;
}

TEST(LibraryMessages, LongFileNamesArePrintedWhole) {
  TempDir dir;
  saveFixture(FIF_TIFF, makePage(16, 16, 8, 1).get(), dir.file("ok.tif"));
  writeMultipage(FIF_TIFF, dir.file("pages.tif"), {makePage(16, 16, 8, 1).get()});
  const std::string damaged = longName(dir, "", "damaged.tif", true);
  writeFile(dir.file(damaged), tiffOfWidthZero());
  const std::string missing = longName(dir, "nowhere/", "missing.tif", false);
  const std::string pastTheLimit = missing + "/" + std::string(1000, 'z');
  const std::string open = "Error: FreeImage_Load: failed to open file ";
  const std::string save = "Error: FreeImage_Save: failed to open file ";
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    std::string out;
  } cases[] = {
      {"missing input",
       {"-ftif", "-cpng", missing, "out"},
       open + missing + "\nError: Failed to load " + missing + "\n"},
      {"name past the path limit",
       {"-ftif", "-cpng", pastTheLimit, "out"},
       open + pastTheLimit + "\nError: Failed to load " + pastTheLimit + "\n"},
      {"missing tile",
       {"-ftif", "-i", "-w16", "-h16", "-c0", "ok.tif", missing},
       open + missing + "\nError: Failed to load " + missing + "\n"},
      {"missing page to append",
       {"-ftif", "-a", "pages.tif", missing},
       open + missing + "\nError: Failed to load " + missing + "\n"},
      {"damaged input",
       {"-ftif", "-ctif", damaged, "out"},
       kWidthZeroLines + "Error: Failed to load " + damaged + "\n"},
      {"target in a missing folder",
       {"-ftif", "-ctif", "ok.tif", missing},
       save + missing + "\nError: Failed to save " + missing + "\n"},
      {"tile in a missing folder",
       {"-ftif", "-t", "-w16", "-h16", "ok.tif", missing, ""},
       save + missing + "0\nError: Failed to save " + missing + "0\n"},
      {"page in a missing folder",
       {"-ftif", "-m", "pages.tif", missing, ""},
       save + missing + "0-16x16-8\nError: Failed to save " + missing + "0-16x16-8\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult run = runImbrix(c.arguments, dir.path());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
  }
}

}  // namespace
}  // namespace imbrix::test
