// Every operation's success path under valgrind's memcheck: no memory error
// and no block definitely, indirectly or possibly lost.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cli/sanitizers.h"
#include "pages/page_fixtures.h"
#include "support/images.h"
#include "support/run.h"
#include "support/temp_dir.h"
#include "support/valgrind.h"

namespace imbrix::test {
namespace {

// Seven operations, each run once under memcheck from the folder holding these fixtures; each must
// exit 0 with both streams empty once valgrind's own notes are removed from stderr.
TEST(Memcheck, EverySuccessPathReleasesWhatItHolds) {
  // Under an AddressSanitizer build the binary is skipped rather than reported as failing.
  if (underAddressSanitizer()) GTEST_SKIP() << "valgrind does not run sanitized binaries";
  if (!haveValgrind()) GTEST_SKIP() << "valgrind is not installed";

  TempDir dir;
  // The 32-bit image is kept as a handle because the ICO and TIFF multipage fixtures below reuse
  // it alongside `small`.
  ImagePtr rgba = makePatternImage(32, 32, 32);
  saveFixture(FIF_PNG, rgba.get(), dir.file("rgba.png"));
  saveFixture(FIF_PNG, makePatternImage(32, 32, 24).get(), dir.file("rgb.png"));
  saveFixture(FIF_PNG, makePatternImage(32, 32, 8).get(), dir.file("grey.png"));
  // A 16x16 tile, matching the -w16 -h16 cell size of the -i run.
  saveFixture(FIF_PNG, makePatternImage(16, 16, 32, 5).get(), dir.file("tile.png"));
  ImagePtr small = makePatternImage(16, 16, 32, 3);
  writeMultipage(FIF_ICO, dir.file("icons.ico"), {small.get(), rgba.get()});
  writeMultipage(FIF_TIFF, dir.file("pages.tif"), {rgba.get(), small.get()});
  saveFixture(FIF_TIFF, small.get(), dir.file("page.tif"));

  // Every file name is relative, so it resolves inside `dir`, which runProgram uses as the working
  // folder.
  const std::vector<std::vector<std::string>> runs = {
      {"-fpng", "-ctga", "rgba.png", "out.tga"},
      {"-fpng", "-s", "rgba.png", "colour.png", "alpha.png"},
      {"-fpng", "-j", "rgb.png", "grey.png", "joined.png"},
      {"-fico", "-m", "icons.ico", "icon_", ".ico"},
      {"-ftif", "-a", "pages.tif", "page.tif"},
      {"-fpng", "-t", "-w16", "-h16", "rgba.png", "t", ".png"},
      {"-fpng", "-i", "-w16", "-h16", "-c2", "rgba.png", "tile.png"},
  };
  for (const std::vector<std::string>& arguments : runs) {
    // arguments[1] is the operation flag, so a failure names the run it came from.
    SCOPED_TRACE(arguments[1]);
    // --error-exitcode=99 turns any memory error, or a definite, indirect or possible leak, into
    // exit code 99 and so breaks the exit-code check below; -q keeps valgrind silent otherwise.
    std::vector<std::string> command = {"valgrind",
                                        "-q",
                                        "--leak-check=full",
                                        "--show-leak-kinds=definite,indirect,possible",
                                        "--errors-for-leak-kinds=definite,indirect,possible",
                                        "--error-exitcode=99",
                                        IMBRIX_BINARY};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const RunResult run = runProgram(command, dir.path(), RunLimits{-1, 300});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(withoutValgrindNotes(run.err), "");
  }
}

}  // namespace
}  // namespace imbrix::test
