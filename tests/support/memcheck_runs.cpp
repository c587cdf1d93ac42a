/*
 * Chooses and runs the tool commands memcheck checks on hostile files. operationsOn lists every
 * command reading `in`, and representativeOperations cuts that list to two. memcheckedOperations
 * picks between them by an environment variable, and expectNoMemoryError runs them under valgrind.
 * Each run gets its own temporary directory and copy of the file, so concurrent runs share no
 * output paths.
 */
#include "support/memcheck_runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <thread>

#include "support/format_names.h"
#include "support/run.h"
#include "support/temp_dir.h"
#include "support/valgrind.h"

namespace imbrix::test {

namespace {

// operationsOn lists its conversions in this order, which lets representativeOperations find a
// format's own conversion by its position here.
constexpr FREE_IMAGE_FORMAT kFormats[] = {FIF_PNG, FIF_TARGA, FIF_TIFF, FIF_BMP, FIF_ICO};

}  // namespace

std::vector<std::vector<std::string>> operationsOn(FREE_IMAGE_FORMAT format) {
  const std::string f = formatOption(format);
  std::vector<std::vector<std::string>> runs;
  for (const FREE_IMAGE_FORMAT target : kFormats) {
    runs.push_back({f, formatOption(target, 'c'), "in", "out"});
  }
  runs.push_back({f, "-s", "in", "colour", "alpha"});
  runs.push_back({f, "-j", "in", "in", "joined"});
  runs.push_back({f, "-t", "-w4", "-h4", "in", "tile", ".x"});
  runs.push_back({f, "-i", "-w4", "-h4", "-c2", "in", "in"});
  if (format == FIF_TIFF || format == FIF_ICO) {
    runs.push_back({f, "-m", "in", "page", ".x"});
    runs.push_back({f, "-a", "in", "in"});
  }
  return runs;
}

std::vector<std::vector<std::string>> representativeOperations(FREE_IMAGE_FORMAT format,
                                                               std::size_t index) {
  const std::vector<std::vector<std::string>> every = operationsOn(format);
  const std::size_t conversions = std::size(kFormats);
  // The format's position here equals the index of its conversion in every.
  const auto own = static_cast<std::size_t>(
      std::find(std::begin(kFormats), std::end(kFormats), format) - std::begin(kFormats));
  // index cycles through the non-conversion runs: PNG has four, so index 5 picks 5 % 4 = 1, the
  // join.
  return {every.at(own), every.at(conversions + index % (every.size() - conversions))};
}

// Any value, even empty, counts as asked.
bool wholeHostileSetAsked() { return std::getenv("IMBRIX_MEMCHECK_HOSTILE") != nullptr; }

std::vector<std::vector<std::string>> memcheckedOperations(FREE_IMAGE_FORMAT format,
                                                           std::size_t index) {
  return wholeHostileSetAsked() ? operationsOn(format) : representativeOperations(format, index);
}

void expectNoMemoryError(const HostileFile& file,
                         const std::vector<std::vector<std::string>>& operations) {
  // A few runs at once: each is one single-threaded valgrind, and a file of
  // the whole set goes through a dozen.
  constexpr std::size_t kAtOnce = 4;
  // Sized before any thread starts, so each worker writes its own slot and nothing reallocates.
  std::vector<RunResult> runs(operations.size());
  for (std::size_t first = 0; first < operations.size(); first += kAtOnce) {
    std::vector<std::thread> workers;
    // Every batch is joined before the next starts, so at most four valgrind processes run at
    // once.
    for (std::size_t i = first; i < std::min(first + kAtOnce, operations.size()); ++i) {
      // i is copied because the loop moves on; the rest is captured by reference and stays valid
      // because every worker is joined inside this loop body.
      workers.emplace_back([&, i] {
        TempDir dir;
        writeHostileFile(dir.file("in"), file);
        // valgrind exits 99 when it finds an error, which the check below rejects.
        std::vector<std::string> command = {"valgrind", "-q", "--error-exitcode=99",
                                            IMBRIX_BINARY};
        command.insert(command.end(), operations[i].begin(), operations[i].end());
        runs[i] = runProgram(command, dir.path(), RunLimits{-1, 600});
      });
    }
    for (std::thread& worker : workers) worker.join();
  }
  for (std::size_t i = 0; i < operations.size(); ++i) {
    // Names the file and the option after the format, such as -cpng or -s.
    SCOPED_TRACE(std::string(file.name) + " " + operations[i][1]);
    EXPECT_TRUE(runs[i].exitCode == 0 || runs[i].exitCode == 2)
        << "exit " << runs[i].exitCode << "\n"
        << runs[i].out << runs[i].err;
    // Once valgrind's own notes are removed, nothing may be left on the error stream.
    EXPECT_EQ(withoutValgrindNotes(runs[i].err), "");
  }
}

}  // namespace imbrix::test
