// Faults at the worst moments: a crash inside the library, a kill in the
// middle of a save, a disk that fills up. Whatever stood before stays.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cli/sanitizers.h"
#include "image/files/fault_guard.h"
#include "pages/page_fixtures.h"
#include "support/images.h"
#include "support/library_triggers.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace imbrix::test {
namespace {

// True while `process` holds an unnamed file open in `folder`: the new
// content of a save that has not reached its name yet.
bool writesUnnamedFile(pid_t process, const std::string& folder) {
  const std::string fds = "/proc/" + std::to_string(process) + "/fd";
  for (const auto& entry : std::filesystem::directory_iterator(
           fds, std::filesystem::directory_options::skip_permission_denied)) {
    char target[4096];
    const ssize_t length = readlink(entry.path().c_str(), target, sizeof target - 1);
    if (length <= 0) continue;
    const std::string name(target, static_cast<size_t>(length));
    if (name.rfind(folder + "/#", 0) == 0 && name.find("(deleted)") != std::string::npos)
      return true;
  }
  return false;
}

// Sends `signal` to the run once its save has begun writing the new content.
std::function<void(pid_t)> signalDuringSave(const TempDir& dir, int signal) {
  return [&dir, signal](pid_t child) {
    for (int tries = 0; tries < 2000 && !writesUnnamedFile(child, dir.path()); ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(child, signal);
  };
}

class SaveInterrupted : public ::testing::Test {
 protected:
  void SetUp() override {
    saveFixture(FIF_TARGA, noiseImage(2048, 32).get(), dir.file("big.tga"));
    writeFile(dir.file("out.png"), "the user's file");
  }
  TempDir dir;
};

TEST_F(SaveInterrupted, FaultIsReportedAndTheTemporaryRemoved) {
  if (underAddressSanitizer()) GTEST_SKIP() << "under the sanitizers a fault is theirs to report";
  const RunResult run = runImbrix({"-ftga", "-cpng", "big.tga", "out.png"}, dir.path(), {},
                                  signalDuringSave(dir, SIGSEGV));
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, "Error: The image library crashed while processing out.png\n");
  EXPECT_EQ(readFile(dir.file("out.png")), "the user's file");
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"big.tga", "out.png"}));
}

// The new content has no name until it is complete, so even a kill, which
// no handler sees, leaves nothing beside the target.
TEST_F(SaveInterrupted, KillDuringTheEncodeLeavesTheTargetAndNothingBeside) {
  const RunResult run = runImbrix({"-ftga", "-cpng", "big.tga", "out.png"}, dir.path(), {},
                                  signalDuringSave(dir, SIGKILL));
  EXPECT_EQ(run.exitCode, 128 + SIGKILL);
  EXPECT_EQ(readFile(dir.file("out.png")), "the user's file");
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"big.tga", "out.png"}));
}

// Each kept trigger run as its target's operation would run it.
// Standard error stays empty: the library's abort texts do not reach it.
TEST(LibraryFault, KeptTriggersEndWithTheToolsOwnLineAndNothingLeftBehind) {
  if (underAddressSanitizer()) GTEST_SKIP() << "under the sanitizers a fault is theirs to report";
  for (const LibraryTrigger& trigger : keptLibraryTriggers()) {
    SCOPED_TRACE(trigger.name);
    TempDir dir;
    const std::string input = trigger.arguments[2];
    writeFile(dir.file(input), triggerFile(trigger));
    const RunResult run = runImbrix(trigger.arguments, dir.path());
    EXPECT_EQ(run.exitCode, 2);
    ASSERT_FALSE(run.out.empty());
    const std::string lastLine = std::string(trigger.lastLine) + "\n";
    EXPECT_EQ(run.out.substr(run.out.size() - std::min(run.out.size(), lastLine.size())), lastLine)
        << run.out;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(dir.entries(), (std::set<std::string>{input}));
  }
}

// The sanitizer build is there to find faults: none of them is taken from it.
TEST(LibraryFault, UnderTheSanitizersTheFaultIsTheirs) {
  if (!underAddressSanitizer()) GTEST_SKIP() << "a sanitizer build only";
  TempDir dir;
  writeFile(dir.file("in.tif"), triggerFile(keptLibraryTriggers()[0]));
  const RunResult run = runImbrix({"-ftif", "-ctif", "in.tif", "out.tif"}, dir.path());
  EXPECT_EQ(run.exitCode, 128 + SIGABRT);
  EXPECT_EQ(run.out.find("crashed"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("Assertion"), std::string::npos) << run.err;
}

[[gnu::noinline]] void writeThroughNull() {
  volatile int* volatile nowhere = nullptr;
  *nowhere = 1;
}

// A fault at an instruction of the tool itself is no crash of the library's.
TEST(FaultGuardDeathTest, FaultInTheToolsOwnCodeIsReportedAsTheTools) {
  if (underAddressSanitizer()) GTEST_SKIP() << "under the sanitizers a fault is theirs to report";
  TempDir dir;
  const std::string output = dir.file("stdout");
  EXPECT_EXIT(
      {
        const int file = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        dup2(file, STDOUT_FILENO);
        installFaultHandlers();
        noteFileInProgress("sheet.png");
        writeThroughNull();
      },
      ::testing::ExitedWithCode(2), "");
  EXPECT_EQ(readFile(output), "Error: imbrix itself failed while processing sheet.png\n");
}

// Every writing operation against a file-size limit that no output fits in:
// what existed stays byte-identical, and nothing partial appears.
TEST(FullDisk, NoOperationLeavesAPartialOrDamagedFile) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> existing;  // files present before, to stay as they were
  };
  const Case cases[] = {
      {{"-ftga", "-ctga", "a.tga", "out.tga"}, {"out.tga"}},
      {{"-ftga", "-s", "a.tga", "colour.tga", "alpha.tga"}, {"colour.tga", "alpha.tga"}},
      {{"-ftga", "-j", "colour24.tga", "grey.tga", "out.tga"}, {"out.tga"}},
      {{"-ftga", "-t", "-w32", "-h32", "a.tga", "tile_", ".tga"}, {"tile_0.tga"}},
      {{"-ftga", "-i", "-w32", "-h32", "-c0", "a.tga", "tile.tga"}, {"a.tga"}},
      {{"-ftif", "-m", "pages.tif", "p", ".tif"}, {"p0-64x64-32.tif"}},
      {{"-ftif", "-a", "pages.tif", "page.tif"}, {"pages.tif"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[1]);
    TempDir dir;
    ImagePtr image = noiseImage(64, 32);
    saveFixture(FIF_TARGA, image.get(), dir.file("a.tga"));
    saveFixture(FIF_TARGA, noiseImage(64, 24).get(), dir.file("colour24.tga"));
    saveFixture(FIF_TARGA, noiseImage(64, 8).get(), dir.file("grey.tga"));
    saveFixture(FIF_TARGA, noiseImage(32, 32, 7).get(), dir.file("tile.tga"));
    saveFixture(FIF_TIFF, noiseImage(64, 32, 3).get(), dir.file("page.tif"));
    writeMultipage(FIF_TIFF, dir.file("pages.tif"), {image.get(), image.get()});
    for (const std::string& name : c.existing) {
      if (!readFile(dir.file(name)).empty()) continue;
      writeFile(dir.file(name), "existing " + name);
    }
    std::vector<std::string> contents;
    const std::set<std::string> before = dir.entries();
    for (const std::string& name : before) contents.push_back(readFile(dir.file(name)));

    const RunResult run = runImbrix(c.arguments, dir.path(), RunLimits{2048});
    EXPECT_EQ(run.exitCode, 2) << run.out;
    EXPECT_NE(run.out.find("Error: Failed to save "), std::string::npos) << run.out;
    EXPECT_EQ(dir.entries(), before);
    size_t i = 0;
    for (const std::string& name : before)
      EXPECT_EQ(readFile(dir.file(name)), contents[i++]) << name;
  }
}

}  // namespace
}  // namespace imbrix::test
