// Outputs that do not lie in the folder of their names, or that are no
// regular files, are written as a run of the tool always wrote them, confined
// as it is: page and tile names that are symbolic links into another folder,
// pipes read one after another, devices.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "pages/page_fixtures.h"
#include "support/batch_records.h"
#include "support/images.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace imbrix::test {
namespace {

using Files = std::map<std::string, std::string>;

struct Job {
  const char* name;
  std::vector<std::string> arguments;
  bool writesLastNameFirst = false;  // its outputs, in the order their names sort in
};

const Job kPageSplit{"-m", {"-ftif", "-m", "pages.tif", "page_", ".tif"}};
const Job kTileSplit{"-t", {"-fpng", "-t", "-w8", "-h8", "sheet.png", "tile_", ".png"}};
const Job kAlphaSplit{"-s", {"-fpng", "-s", "sheet.png", "colour.png", "alpha.png"}, true};

std::set<std::string> setUpInputs(const TempDir& dir) {
  saveFixture(FIF_PNG, makePatternImage(16, 8, 32).get(), dir.file("sheet.png"));
  const ImagePtr first = makePage(16, 16, 32, 1);
  const ImagePtr second = makePage(8, 8, 24, 2);
  writeMultipage(FIF_TIFF, dir.file("pages.tif"), {first.get(), second.get()});
  return dir.entries();
}

// The files a run of `job` writes into a folder of its own, in the order of
// their names.
Files plainOutputs(const Job& job) {
  const TempDir dir;
  const std::set<std::string> inputs = setUpInputs(dir);
  const RunResult run = runImbrix(job.arguments, dir.path());
  EXPECT_EQ(run.exitCode, 0) << run.out;
  Files written;
  for (const std::string& name : dir.entries()) {
    if (inputs.count(name) == 0) written[name] = readFile(dir.file(name));
  }
  EXPECT_GE(written.size(), 2u);
  return written;
}

bool isLink(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

RunResult runJob(const Job& job, const TempDir& dir, bool inBatch) {
  constexpr RunLimits kLimits{-1, 30};
  if (!inBatch) return runImbrix(job.arguments, dir.path(), kLimits);
  const TempDir list;
  writeFile(list.file("jobs"), quotedJobLine(job.arguments) + "\n");
  RunResult batch = runImbrix({"-b", list.file("jobs")}, dir.path(), kLimits);
  const std::vector<BatchRecord> records = parseBatchOutput(batch.out);
  if (records.size() != 1) return batch;
  return {records[0].exitCode, joinedOutput(records[0]), batch.err, 0};
}

// Reads named pipes one after the other, each to its end, as `cat a; cat b`
// does: the second is opened only once the first is read. A writer that holds
// them all open before it writes the first is waited for 15 seconds in all,
// then the rest are read all the same, so that the run can end.
class PipesReadInOrder {
 public:
  explicit PipesReadInOrder(std::vector<std::string> paths)
      : paths_(std::move(paths)), reader_([this] { readAll(); }) {}
  ~PipesReadInOrder() {
    if (reader_.joinable()) reader_.join();
  }
  PipesReadInOrder(const PipesReadInOrder&) = delete;
  PipesReadInOrder& operator=(const PipesReadInOrder&) = delete;

  // What each pipe held, once the writer has ended.
  std::vector<std::string> contents() {
    reader_.join();
    return contents_;
  }

 private:
  void readAll() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    for (const std::string& path : paths_) contents_.push_back(readToEnd(path, deadline));
  }

  // A writer's close is seen once one has opened the pipe.
  static std::string readToEnd(const std::string& path,
                               std::chrono::steady_clock::time_point deadline) {
    std::string bytes;
    const int pipe = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (pipe < 0) return "(not opened)";
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd waited{pipe, POLLIN, 0};
      if (left.count() <= 0 || poll(&waited, 1, static_cast<int>(left.count())) <= 0) break;
      char buffer[4096];
      const ssize_t got = read(pipe, buffer, sizeof buffer);
      if (got <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipe);
    return bytes;
  }

  std::vector<std::string> paths_;
  std::vector<std::string> contents_;
  std::thread reader_;
};

// Page and tile names that exist as links into another folder: the file
// there is replaced, or made where the link dangles, and the link stays.
TEST(OutputsElsewhere, SplitsWriteThroughLinksIntoAnotherFolder) {
  for (const Job& job : {kPageSplit, kTileSplit}) {
    const Files expected = plainOutputs(job);
    for (const bool dangling : {false, true}) {
      SCOPED_TRACE(std::string(job.name) + (dangling ? ", dangling links" : ", links"));
      const TempDir dir;
      const TempDir elsewhere;
      const std::set<std::string> inputs = setUpInputs(dir);
      for (const auto& [name, bytes] : expected) {
        if (!dangling) writeFile(elsewhere.file(name), "former " + name);
        ASSERT_EQ(symlink(elsewhere.file(name).c_str(), dir.file(name).c_str()), 0);
      }

      const RunResult run = runJob(job, dir, false);
      EXPECT_EQ(run.exitCode, 0) << run.out;
      EXPECT_EQ(run.out, "");
      Files written;
      for (const std::string& name : elsewhere.entries()) written[name] = readFile(elsewhere.file(name));
      EXPECT_TRUE(written == expected);
      EXPECT_EQ(dir.entries().size(), inputs.size() + expected.size());
      for (const auto& [name, bytes] : expected) EXPECT_TRUE(isLink(dir.file(name))) << name;
    }
  }
}

// Each output a pipe, read only after the one before it is complete: every
// output is opened as it is written, and never before.
TEST(OutputsElsewhere, PipesAreOpenedAsTheyAreWritten) {
  for (const Job& job : {kAlphaSplit, kPageSplit, kTileSplit}) {
    const Files expected = plainOutputs(job);
    std::vector<std::string> names;
    std::vector<std::string> inWritingOrder;
    for (const auto& [name, bytes] : expected) {
      names.push_back(name);
      inWritingOrder.push_back(bytes);
    }
    if (job.writesLastNameFirst) {
      std::reverse(names.begin(), names.end());
      std::reverse(inWritingOrder.begin(), inWritingOrder.end());
    }
    for (const bool inBatch : {false, true}) {
      SCOPED_TRACE(std::string(job.name) + (inBatch ? " in a batch" : ""));
      const TempDir dir;
      setUpInputs(dir);
      std::vector<std::string> paths;
      for (const std::string& name : names) {
        paths.push_back(dir.file(name));
        ASSERT_EQ(mkfifo(paths.back().c_str(), 0600), 0);
      }

      PipesReadInOrder reader(paths);
      const RunResult run = runJob(job, dir, inBatch);
      EXPECT_EQ(run.exitCode, 0) << run.out;
      EXPECT_EQ(run.out, "");
      EXPECT_TRUE(reader.contents() == inWritingOrder);
    }
  }
}

// Page and tile names that are links to a device are written into it, and
// nothing is made beside them.
TEST(OutputsElsewhere, SplitsWriteIntoDevices) {
  for (const Job& job : {kPageSplit, kTileSplit}) {
    SCOPED_TRACE(job.name);
    const Files expected = plainOutputs(job);
    const TempDir dir;
    const std::set<std::string> inputs = setUpInputs(dir);
    for (const auto& [name, bytes] : expected) {
      ASSERT_EQ(symlink("/dev/null", dir.file(name).c_str()), 0);
    }

    const RunResult run = runJob(job, dir, false);
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(dir.entries().size(), inputs.size() + expected.size());
    for (const auto& [name, bytes] : expected) EXPECT_TRUE(isLink(dir.file(name))) << name;
  }
}

}  // namespace
}  // namespace imbrix::test
