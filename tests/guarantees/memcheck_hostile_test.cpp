// Every hostile file the tests keep, through every operation that reads it,
// under valgrind's memcheck: no memory error, whether the run ends in exit
// code 0 or 2. In every suite, each file rebuilt from the library's known
// faults or found by the fuzzers goes through the conversion to its own
// format and one other operation, a different one from file to file; with
// IMBRIX_MEMCHECK_HOSTILE set, each goes through every operation, and so do
// the damaged variants of a valid file of each format (cut short, a header
// byte inverted), some two thousand runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "admission/hostile_files.h"
#include "cli/sanitizers.h"
#include "support/format_names.h"
#include "support/images.h"
#include "support/library_triggers.h"
#include "support/run.h"
#include "support/temp_dir.h"
#include "support/valgrind.h"

namespace imbrix::test {
namespace {

constexpr FREE_IMAGE_FORMAT kFormats[] = {FIF_PNG, FIF_TARGA, FIF_TIFF, FIF_BMP, FIF_ICO};

// Every operation that reads `in` as its first input: a conversion to each
// format, and the page operations where the format holds pages.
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

// The conversion to the file's own format, and the `index`-th of the
// other operations but the conversions, so that a list of files goes
// through them all.
std::vector<std::vector<std::string>> representativeOperations(FREE_IMAGE_FORMAT format,
                                                               std::size_t index) {
  const std::vector<std::vector<std::string>> every = operationsOn(format);
  const std::size_t conversions = std::size(kFormats);
  const auto own = static_cast<std::size_t>(
      std::find(std::begin(kFormats), std::end(kFormats), format) - std::begin(kFormats));
  return {every.at(own), every.at(conversions + index % (every.size() - conversions))};
}

bool wholeSetAsked() { return std::getenv("IMBRIX_MEMCHECK_HOSTILE") != nullptr; }

// Each of `operations` on a fresh copy of the file.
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

std::vector<HostileFile> keptHostileFiles() {
  std::vector<HostileFile> files = knownHostileFiles();
  for (const LibraryTrigger& trigger : keptLibraryTriggers()) {
    const FREE_IMAGE_FORMAT format = trigger.arguments[0] == "-ftif" ? FIF_TIFF : FIF_TARGA;
    files.push_back({trigger.name, format, triggerFile(trigger)});
  }
  return files;
}

class MemcheckHostile : public ::testing::TestWithParam<std::size_t> {
 protected:
  void SetUp() override {
    if (underAddressSanitizer()) GTEST_SKIP() << "valgrind does not run sanitized binaries";
    if (!haveValgrind()) GTEST_SKIP() << "valgrind is not installed";
  }
};

TEST_P(MemcheckHostile, NoMemoryError) {
  const HostileFile file = keptHostileFiles().at(GetParam());
  expectNoMemoryError(file, wholeSetAsked() ? operationsOn(file.format)
                                             : representativeOperations(file.format, GetParam()));
}

// One test a file, so that a parallel ctest spreads them over the cores.
INSTANTIATE_TEST_SUITE_P(EachKeptFile, MemcheckHostile,
                         ::testing::Range<std::size_t>(0, keptHostileFiles().size()),
                         [](const auto& index) {
                           std::string name = keptHostileFiles().at(index.param).name;
                           for (char& c : name) {
                             if (std::isalnum(static_cast<unsigned char>(c)) == 0) c = '_';
                           }
                           return name;
                         });

class MemcheckDamaged : public ::testing::TestWithParam<FREE_IMAGE_FORMAT> {
 protected:
  void SetUp() override {
    if (!wholeSetAsked()) {
      GTEST_SKIP() << "runs with IMBRIX_MEMCHECK_HOSTILE set";
    }
    if (underAddressSanitizer()) GTEST_SKIP() << "valgrind does not run sanitized binaries";
    if (!haveValgrind()) GTEST_SKIP() << "valgrind is not installed";
  }
};

TEST_P(MemcheckDamaged, NoMemoryErrorOnAnyTruncationOrHeaderFlip) {
  TempDir dir;
  saveFixture(GetParam(), makePatternImage(16, 16, 32).get(), dir.file("valid"));
  const std::string valid = readFile(dir.file("valid"));
  for (const std::string& bytes : truncations(valid)) {
    const std::string label = "truncated to " + std::to_string(bytes.size());
    expectNoMemoryError({label.c_str(), GetParam(), bytes}, operationsOn(GetParam()));
  }
  int variant = 0;
  for (const std::string& bytes : headerBitFlips(valid, 24)) {
    const std::string label = "byte " + std::to_string(variant++) + " inverted";
    expectNoMemoryError({label.c_str(), GetParam(), bytes}, operationsOn(GetParam()));
  }
}

INSTANTIATE_TEST_SUITE_P(EachFormat, MemcheckDamaged, ::testing::ValuesIn(kFormats),
                         [](const auto& format) { return extensionOf(format.param); });

}  // namespace
}  // namespace imbrix::test
