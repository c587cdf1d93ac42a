// Every hostile file the tests keep, through every operation that reads it,
// under valgrind's memcheck: no memory error, whether the run ends in exit
// code 0 or 2. In every suite, each file rebuilt from the library's known
// faults or found by the fuzzers, and each input kept from their corpora,
// goes through the conversion to its own format and one other operation, a
// different one from file to file; with IMBRIX_MEMCHECK_HOSTILE set, each
// goes through every operation, and so do the damaged variants of a valid
// file of each format (cut short, a header byte inverted). The reading
// tests' files join the set under the same label (tests/CMakeLists.txt).
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <tuple>
#include <vector>

#include "admission/hostile_files.h"
#include "cli/sanitizers.h"
#include "support/format_names.h"
#include "support/fuzz_corpus.h"
#include "support/images.h"
#include "support/library_triggers.h"
#include "support/memcheck_runs.h"
#include "support/temp_dir.h"
#include "support/valgrind.h"

namespace imbrix::test {
namespace {

constexpr FREE_IMAGE_FORMAT kFormats[] = {FIF_PNG, FIF_TARGA, FIF_TIFF, FIF_BMP, FIF_ICO};

std::vector<HostileFile> keptHostileFiles() {
  std::vector<HostileFile> files = knownHostileFiles();
  for (const LibraryTrigger& trigger : keptLibraryTriggers()) {
    const FREE_IMAGE_FORMAT format = trigger.arguments[0] == "-ftif" ? FIF_TIFF : FIF_TARGA;
    files.push_back({trigger.name, format, triggerFile(trigger)});
  }
  const std::vector<HostileFile>& corpus = keptFuzzCorpus();
  files.insert(files.end(), corpus.begin(), corpus.end());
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
  expectNoMemoryError(file, memcheckedOperations(file.format, GetParam()));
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

// The damaged variants of a valid file of each format: cut short at eight
// lengths, then each of its first 24 bytes inverted.
constexpr std::size_t kDamagedVariants = 8 + 24;

HostileFile damagedVariant(FREE_IMAGE_FORMAT format, std::size_t variant) {
  TempDir dir;
  saveFixture(format, makePatternImage(16, 16, 32).get(), dir.file("valid"));
  const std::string valid = readFile(dir.file("valid"));
  const std::vector<std::string> cut = truncations(valid);
  if (variant < cut.size()) return {"truncated", format, cut[variant]};
  const std::vector<std::string> flipped = headerBitFlips(valid, kDamagedVariants - cut.size());
  return {"header byte inverted", format, flipped.at(variant - cut.size())};
}

class MemcheckDamaged
    : public ::testing::TestWithParam<std::tuple<FREE_IMAGE_FORMAT, std::size_t>> {
 protected:
  void SetUp() override {
    if (!wholeHostileSetAsked()) {
      GTEST_SKIP() << "runs with IMBRIX_MEMCHECK_HOSTILE set";
    }
    if (underAddressSanitizer()) GTEST_SKIP() << "valgrind does not run sanitized binaries";
    if (!haveValgrind()) GTEST_SKIP() << "valgrind is not installed";
  }
};

TEST_P(MemcheckDamaged, NoMemoryErrorOnATruncationOrHeaderFlip) {
  const auto [format, variant] = GetParam();
  const HostileFile file = damagedVariant(format, variant);
  SCOPED_TRACE(file.name + (" " + std::to_string(file.bytes.size())) + " bytes");
  expectNoMemoryError(file, operationsOn(format));
}

// One test a variant, so that a parallel ctest spreads them over the cores.
INSTANTIATE_TEST_SUITE_P(EachFormat, MemcheckDamaged,
                         ::testing::Combine(::testing::ValuesIn(kFormats),
                                            ::testing::Range<std::size_t>(0, kDamagedVariants)),
                         [](const auto& variant) {
                           return extensionOf(std::get<0>(variant.param)) + "_" +
                                  std::to_string(std::get<1>(variant.param));
                         });

}  // namespace
}  // namespace imbrix::test
