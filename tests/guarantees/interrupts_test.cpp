// Signals at the worst moments: a fault or a kill in the middle of a save,
// Ctrl-C or a build tool stopping a rewrite, a kill during an append. What
// stood before stays, or the new file whole, and nothing is left beside it.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cli/sanitizers.h"
#include "pages/page_fixtures.h"
#include "support/images.h"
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

// A conversion whose save takes long enough to be caught in the middle, onto
// a file of the user's.
void writeLongConversion(const TempDir& dir) {
  saveFixture(FIF_TARGA, noiseImage(2048, 32).get(), dir.file("big.tga"));
  writeFile(dir.file("out.png"), "the user's file");
}

TEST(Interrupted, FaultIsReportedAndTheTemporaryRemoved) {
  if (underAddressSanitizer()) GTEST_SKIP() << "under the sanitizers a fault is theirs to report";
  TempDir dir;
  writeLongConversion(dir);
  const RunResult run = runImbrix({"-ftga", "-cpng", "big.tga", "out.png"}, dir.path(), {},
                                  signalDuringSave(dir, SIGSEGV));
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, "Error: The image library crashed while processing out.png\n");
  EXPECT_EQ(readFile(dir.file("out.png")), "the user's file");
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"big.tga", "out.png"}));
}

// The new content has no name until it is complete, so even a kill, which
// no handler sees, leaves nothing beside the target.
TEST(Interrupted, KillDuringTheEncodeLeavesTheTargetAndNothingBeside) {
  TempDir dir;
  writeLongConversion(dir);
  const RunResult run = runImbrix({"-ftga", "-cpng", "big.tga", "out.png"}, dir.path(), {},
                                  signalDuringSave(dir, SIGKILL));
  EXPECT_EQ(run.exitCode, 128 + SIGKILL);
  EXPECT_EQ(readFile(dir.file("out.png")), "the user's file");
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"big.tga", "out.png"}));
}

// Ctrl-C or a build tool stopping its jobs, at any moment of a large -i or
// -a: the run ends as the signal ends it (or had finished), the file is the
// old one or the new one, whole, and nothing is left beside it.
TEST(Interrupted, RunsLeaveTheOldOrTheNewFileAndNothingElse) {
  struct Case {
    std::vector<std::string> arguments;
    const char* target;
  };
  const Case cases[] = {
      {{"-fpng", "-i", "-w64", "-h64", "-c0", "sheet.png", "tile.png"}, "sheet.png"},
      {{"-ftif", "-a", "m.tif", "page.tif"}, "m.tif"},
  };
  TempDir inputs;
  saveFixture(FIF_PNG, noiseImage(768, 32, 1).get(), inputs.file("sheet.png"));
  saveFixture(FIF_PNG, noiseImage(64, 32, 2).get(), inputs.file("tile.png"));
  ImagePtr page = noiseImage(512, 32, 3);
  writeMultipage(FIF_TIFF, inputs.file("m.tif"), {page.get(), page.get(), page.get()});
  saveFixture(FIF_TIFF, noiseImage(512, 32, 4).get(), inputs.file("page.tif"));

  std::mt19937 random(20261216);
  for (const Case& c : cases) {
    TempDir dir;
    for (const char* name : {"sheet.png", "tile.png", "m.tif", "page.tif"}) {
      std::filesystem::copy_file(inputs.file(name), dir.file(name));
    }
    const std::string old = readFile(dir.file(c.target));
    // One run to the end gives the new file and how long a run takes.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(runImbrix(c.arguments, dir.path()).exitCode, 0);
    const auto took = std::chrono::steady_clock::now() - start;
    const std::string renewed = readFile(dir.file(c.target));
    const std::set<std::string> entries = dir.entries();

    for (const int signal : {SIGINT, SIGTERM}) {
      for (int trial = 0; trial < 3; ++trial) {
        SCOPED_TRACE(c.arguments[1] + " signal " + std::to_string(signal) + " trial " +
                     std::to_string(trial));
        writeFile(dir.file(c.target), old);
        const auto delay = std::chrono::duration_cast<std::chrono::microseconds>(took) *
                           std::uniform_int_distribution<int>(0, 100)(random) / 100;
        const RunResult run = runImbrix(c.arguments, dir.path(), {}, [&](pid_t child) {
          std::this_thread::sleep_for(delay);
          kill(child, signal);
        });
        EXPECT_TRUE(run.exitCode == 128 + signal || run.exitCode == 0) << run.exitCode;
        const std::string now = readFile(dir.file(c.target));
        EXPECT_TRUE(now == old || now == renewed) << "a damaged file, " << now.size() << " bytes";
        EXPECT_EQ(dir.entries(), entries);
      }
    }
  }
}

// SIGKILL, which nothing can catch, at any moment of an append of a large
// page: every reader then reads the former pages, byte for byte, or those and
// the new one.
TEST(Interrupted, KilledRunsLeaveTheFormerPagesOrOneMore) {
  TempDir dir;
  const ImagePtr former = makePage(64, 64, 24, 1);
  const ImagePtr added = noiseImage(1024, 32, 3);
  writeMultipage(FIF_TIFF, dir.file("m.tif"), {former.get(), former.get()});
  saveFixture(FIF_TIFF, added.get(), dir.file("page.tif"));
  const std::string old = readFile(dir.file("m.tif"));
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(runImbrix({"-ftif", "-a", "m.tif", "page.tif"}, dir.path()).exitCode, 0);
  const auto took = std::chrono::steady_clock::now() - start;

  std::mt19937 random(20261217);
  for (int trial = 0; trial < 8; ++trial) {
    SCOPED_TRACE(trial);
    writeFile(dir.file("m.tif"), old);
    const auto delay = std::chrono::duration_cast<std::chrono::microseconds>(took) *
                       std::uniform_int_distribution<int>(0, 120)(random) / 100;
    runImbrix({"-ftif", "-a", "m.tif", "page.tif"}, dir.path(), {}, [&](pid_t child) {
      std::this_thread::sleep_for(delay);
      kill(child, SIGKILL);
    });
    const std::vector<ImagePtr> pages = readPages(FIF_TIFF, dir.file("m.tif"));
    ASSERT_TRUE(pages.size() == 2 || pages.size() == 3) << pages.size();
    for (size_t i = 0; i < 2; ++i) expectSameImage(pages[i].get(), former.get());
    if (pages.size() == 3) expectSameImage(pages[2].get(), added.get());
    const RunResult info = runProgram({"/usr/bin/tiffinfo", "m.tif"}, dir.path());
    EXPECT_EQ(info.exitCode, 0);
    const std::string now = readFile(dir.file("m.tif"));
    ASSERT_GE(now.size(), old.size());
    size_t differing = 0;
    for (size_t i = 0; i < old.size(); ++i) differing += old[i] != now[i];
    EXPECT_LE(differing, 4u) << "former bytes changed";
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"m.tif", "page.tif"}));
    // Whatever a killed run left after the end, the next one appends.
    ASSERT_EQ(runImbrix({"-ftif", "-a", "m.tif", "page.tif"}, dir.path()).exitCode, 0);
    EXPECT_EQ(readPages(FIF_TIFF, dir.file("m.tif")).size(), pages.size() + 1);
  }
}

}  // namespace
}  // namespace imbrix::test
