#include "support/memcheck_runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "support/format_names.h"
#include "support/run.h"
#include "support/temp_dir.h"
#include "support/valgrind.h"

namespace imbrix::test {

namespace {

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
  const auto own = static_cast<std::size_t>(
      std::find(std::begin(kFormats), std::end(kFormats), format) - std::begin(kFormats));
  return {every.at(own), every.at(conversions + index % (every.size() - conversions))};
}

bool wholeHostileSetAsked() { return std::getenv("IMBRIX_MEMCHECK_HOSTILE") != nullptr; }

std::vector<std::vector<std::string>> memcheckedOperations(FREE_IMAGE_FORMAT format,
                                                           std::size_t index) {
  return wholeHostileSetAsked() ? operationsOn(format) : representativeOperations(format, index);
}

void expectNoMemoryError(const HostileFile& file,
                         const std::vector<std::vector<std::string>>& operations) {
  for (const std::vector<std::string>& arguments : operations) {
    SCOPED_TRACE(std::string(file.name) + " " + arguments[1]);
    TempDir dir;
    writeHostileFile(dir.file("in"), file);
    std::vector<std::string> command = {"valgrind", "-q", "--error-exitcode=99", IMBRIX_BINARY};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const RunResult run = runProgram(command, dir.path(), RunLimits{-1, 300});
    EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 2)
        << "exit " << run.exitCode << "\n"
        << run.out << run.err;
    EXPECT_EQ(withoutValgrindNotes(run.err), "");
  }
}

}  // namespace imbrix::test
