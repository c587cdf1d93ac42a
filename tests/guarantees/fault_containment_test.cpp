// A crash inside the library, or in the tool itself, ends the run with the
// tool's own line and leaves nothing behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "cli/sanitizers.h"
#include "image/fault_handlers.h"
#include "image/files/fault_guard.h"
#include "support/library_triggers.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace imbrix::test {
namespace {

// Each kept trigger run as its target's operation would run it: a refusal
// or a contained crash leaves nothing behind, a file the tool now reads
// converts quietly. Standard error stays empty: the library's abort texts do
// not reach it.
TEST(FaultContainment, KeptTriggersEndWithTheToolsOwnLineAndNothingLeftBehind) {
  if (underAddressSanitizer()) GTEST_SKIP() << "under the sanitizers a fault is theirs to report";
  for (const LibraryTrigger& trigger : keptLibraryTriggers()) {
    SCOPED_TRACE(trigger.name);
    TempDir dir;
    const std::string input = trigger.arguments[2];
    writeFile(dir.file(input), triggerFile(trigger));
    const RunResult run = runImbrix(trigger.arguments, dir.path());
    EXPECT_EQ(run.err, "");
    if (trigger.lastLine == nullptr) {
      EXPECT_EQ(run.exitCode, 0);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(dir.entries(), (std::set<std::string>{input, trigger.arguments[3]}));
      continue;
    }
    EXPECT_EQ(run.exitCode, 2);
    ASSERT_FALSE(run.out.empty());
    const std::string lastLine = std::string(trigger.lastLine) + "\n";
    EXPECT_EQ(run.out.substr(run.out.size() - std::min(run.out.size(), lastLine.size())), lastLine)
        << run.out;
    EXPECT_EQ(dir.entries(), (std::set<std::string>{input}));
  }
}

// Every input kept from a fuzz campaign is in the list above, so that none
// is kept without being run.
TEST(FaultContainment, EveryKeptFuzzInputIsReplayed) {
  std::set<std::string> replayed;
  for (const LibraryTrigger& trigger : keptLibraryTriggers()) replayed.insert(trigger.name);
  std::set<std::string> kept;
  for (const auto& entry : std::filesystem::directory_iterator(IMBRIX_FUZZ_LIBRARY)) {
    kept.insert(entry.path().filename().string());
  }
  EXPECT_EQ(kept, replayed);
}

// The sanitizer build is there to find faults: none of them is taken from it.
TEST(FaultContainment, UnderTheSanitizersTheFaultIsTheirs) {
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
TEST(FaultContainment, FaultInTheToolsOwnCodeIsReportedAsTheTools) {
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

}  // namespace
}  // namespace imbrix::test
