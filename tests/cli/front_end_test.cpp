// The front end as a user meets it: texts, exit codes, and nothing touched
// before the command line is accepted.
#include <FreeImage.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/images.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace imbrix::test {
namespace {

// Exact standard output for a run without arguments, and the start of every usage error's output.
// Tests compare whole outputs against it, so any change to the wording must be made here as well.
const std::string kUsage =
    "\nImbrix v2.1 Usage:\n\nTo convert from one format to another:\n"
    "\timbrix -f(ext) -c(ext) from_filename to_filename\n\n"
    "To split a 32bpp image into a 24bpp image and an 8bpp image:\n"
    "\timbrix -f(ext) -s 32bpp_filename 24bpp_filename 8bpp_filename\n"
    "To join a 24bpp image and an 8bpp image to form a 32bpp image:\n"
    "\timbrix -f(ext) -j 24bpp_filename 8bpp_filename 32bpp_filename\n\n"
    "To split a multipage image into one singlepage file per page:\n"
    "\timbrix -f(ext) -m multipage_filename file_prefix file_suffix\n"
    "To append a singlepage image to a multipage image:\n"
    "\timbrix -f(ext) -a multipage_filename singlepage_filename\n\n"
    "To split a tiled image into one smaller image per tile:\n"
    "\timbrix -f(ext) -t -w# -h# tiled_filename file_prefix file_suffix\n"
    "To insert a single tile into a tiled image:\n"
    "\timbrix -f(ext) -i -w# -h# -c# tiled_filename singletile_filename\n\n"
    "More details:\n\timbrix -?\n";

// Printed alone for a help option, without kUsage before it. Its list of extensions is why -cjpg
// counts as a usage error below.
const std::string kDetails =
    "\n(ext) must be one of png, tga, tif, bmp, or ico\n"
    "Multipage images can mean multiple images in a single file like tiffs,\n"
    "\tmultiple image sizes and color depths like icons, or even animations.\n"
    "For -m the files created will be named with the prefix and suffix around\n"
    "\tthe string (page#)-(width)x(height)-(bpp)\n"
    "For -t the string is just (page#)\n"
    "-w# -h# specify the width and height of a single tile from the larger image\n"
    "For -i the -c# parameter specifies the maximum number of tile columns.\n"
    "\tSpecify -c0 for infinite, thus placing all tiles on the first row.\n"
    "\t-c# only prevents the larger image from getting wider by making it\n"
    "\ttaller instead, if no blank spot on the bottom row can be found. A tile\n"
    "\tcould still be inserted on the last row but past the -c# tvalue if the\n"
    "\tlarger image was already wide enough.\n";

TEST(FrontEnd, NoArgumentsPrintsTheBareUsageText) {
  // An empty argument list still counts as a usage error: exit code 1, the text on standard output
  // and nothing on standard error.
  const RunResult run = runImbrix({});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, kUsage);
  EXPECT_EQ(run.err, "");
}

TEST(FrontEnd, UsageErrorFollowsTheUsageTextAfterABlankLine) {
  // The error line follows kUsage after an empty line, which is the "\n" before "Error". The check
  // fails on -c because jpg is not one of the accepted extensions.
  const RunResult run = runImbrix({"-fpng", "-cjpg", "a", "b"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, kUsage + "\nError: Invalid file type specified for -c\n");
}

TEST(FrontEnd, DetailsTextAloneWhateverFollows) {
  // The help option comes first in each case, so the invalid arguments after it change neither the
  // exit code nor the text. SCOPED_TRACE names the spelling that failed.
  for (const char* help : {"-?", "-h", "--help"}) {
    SCOPED_TRACE(help);
    const RunResult run = runImbrix({help, "-fpng", "nonsense"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, kDetails);
  }
}

// "-" would be standard output to most tools; no file of that name appears.
TEST(FrontEnd, OutputNamedDashIsAUsageErrorAndWritesNothing) {
  TempDir dir;
  saveFixture(FIF_PNG, makePatternImage(4, 4, 32).get(), dir.file("a.png"));
  // "-" sits where each operation writes: the converted file, the alpha image of -s, and the tiled
  // image that -i rewrites.
  const std::vector<std::string> commands[] = {
      {"-fpng", "-ctga", "a.png", "-"},
      {"-fpng", "-s", "a.png", "colour.png", "-"},
      {"-fpng", "-i", "-w4", "-h4", "-c2", "-", "a.png"},
  };
  for (const std::vector<std::string>& arguments : commands) {
    // arguments[1] is the operation flag (-ctga, -s or -i), which tells the three cases apart.
    SCOPED_TRACE(arguments[1]);
    const RunResult run = runImbrix(arguments, dir.path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, kUsage + "\nError: Must specify an output filename other than -\n");
    // Only the fixture remains afterwards, so the check runs before anything is created.
    EXPECT_EQ(dir.entries(), std::set<std::string>{"a.png"});
  }
}

TEST(FrontEnd, VersionNamesTheToolAndTheLibrariesItRunsWith) {
  TempDir dir;
  // --version succeeds with exit code 0 even when invalid arguments follow it, and it writes
  // nothing into the folder.
  const RunResult run = runImbrix({"--version", "-fpng", "-cjpg"}, dir.path());
  EXPECT_EQ(run.exitCode, 0);
  const std::string head = std::string("imbrix 2.1\nFreeImage ") + FreeImage_GetVersion() +
                           "\nlibtiff 4.";
  // ASSERT rather than EXPECT, because the substr below would throw if the output were shorter
  // than head.
  ASSERT_EQ(run.out.compare(0, head.size(), head), 0) << run.out;
  // The rest of libtiff's release, then the end of the line and the text.
  const std::string release = run.out.substr(head.size());
  // The first character that is neither a digit nor a dot must be the last one. For example,
  // "4.6.0\n" leaves release "6.0\n", where the first such character is at index 3, which is
  // size() - 1.
  EXPECT_EQ(release.find_first_not_of("0123456789."), release.size() - 1) << run.out;
  EXPECT_EQ(release.back(), '\n') << run.out;
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(dir.entries().empty());
}

TEST(FrontEnd, UsageErrorsTouchNoFile) {
  TempDir dir;
  // -c-1 is a negative column count. The usage check must reject it before grid or tile is looked
  // for, since neither file exists.
  const RunResult run =
      runImbrix({"-fpng", "-i", "-w16", "-h16", "-c-1", "grid", "tile"}, dir.path());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(dir.entries().empty());
}

TEST(FrontEnd, HugeOptionValuesAreClampedNotUndefined) {
  TempDir dir;
  const RunResult run =
      runImbrix({"-fpng", "-t", "-w99999999999", "-h-99999999999", "in", "p", "s"}, dir.path());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, kUsage + "\nError: Invalid width or height value specified for -w or -h\n");
}

}  // namespace
}  // namespace imbrix::test
