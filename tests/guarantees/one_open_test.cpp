// Each input is opened once: the checks, the tool's own readers and the
// library's decode all read the file the run opened first, whatever takes
// its name afterwards, and no input's name is opened twice.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "admission/hostile_files.h"
#include "pages/page_fixtures.h"
#include "support/format_names.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace imbrix::test {
namespace {

bool holdsPages(FREE_IMAGE_FORMAT format) { return format == FIF_TIFF || format == FIF_ICO; }

// The inputs every operation of the tables reads, of `format`; `seed` makes
// a second set whose every file differs from the first.
void writeInputs(FREE_IMAGE_FORMAT format, const TempDir& dir, unsigned seed) {
  const std::string x = "." + extensionOf(format);
  saveFixture(format, makePatternImage(32, 32, 32, seed).get(), dir.file("in" + x));
  saveFixture(format, makePatternImage(32, 32, 24, seed).get(), dir.file("colour" + x));
  saveFixture(format, makePatternImage(32, 32, 8, seed).get(), dir.file("alpha" + x));
  // A sheet of four cells, the first one taken.
  const ImagePtr sheet = makeImage(32, 32, 32);
  FreeImage_Paste(sheet.get(), makePatternImage(16, 16, 32, seed).get(), 0, 0, 256);
  saveFixture(format, sheet.get(), dir.file("sheet" + x));
  saveFixture(format, makePatternImage(16, 16, 32, seed).get(), dir.file("tile" + x));
  if (holdsPages(format)) {
    const ImagePtr first = makePage(32, 32, 32, seed);
    const ImagePtr second = makePage(16, 16, 32, seed + 1);
    writeMultipage(format, dir.file("pages" + x), {first.get(), second.get()});
  }
}

struct Operation {
  const char* name;
  std::vector<std::string> arguments;  // after -f, "X" standing for the extension
  std::vector<std::string> inputs;     // the first is the one swapped
};

// Every operation, with the inputs it reads. -i and -a rewrite their first
// file, whose name a new version may take while they wait for its lock: the
// file swapped there is the one they only read (and see
// RewriteStartsFromTheVersionTheLockIsOn).
std::vector<Operation> operationsOn(FREE_IMAGE_FORMAT format) {
  std::vector<Operation> operations = {
      {"-c", {"-cX", "in.X", "out.X"}, {"in.X"}},
      {"-s", {"-s", "in.X", "c.X", "a.X"}, {"in.X"}},
      {"-j", {"-j", "colour.X", "alpha.X", "joined.X"}, {"colour.X", "alpha.X"}},
      {"-t", {"-t", "-w16", "-h16", "in.X", "t", ".X"}, {"in.X"}},
      {"-i", {"-i", "-w16", "-h16", "-c2", "sheet.X", "tile.X"}, {"tile.X", "sheet.X"}},
  };
  if (holdsPages(format)) {
    operations.push_back({"-m", {"-m", "pages.X", "p", ".X"}, {"pages.X"}});
    operations.push_back({"-a", {"-a", "pages.X", "in.X"}, {"in.X", "pages.X"}});
  }
  const std::string x = extensionOf(format);
  for (Operation& operation : operations) {
    for (std::vector<std::string>* names : {&operation.arguments, &operation.inputs}) {
      for (std::string& name : *names) {
        if (name.back() == 'X') name.replace(name.size() - 1, 1, x);
      }
    }
    operation.arguments.insert(operation.arguments.begin(), "-f" + x);
  }
  return operations;
}

using Files = std::map<std::string, std::string>;

// Every file in the folder, by name.
Files contents(const TempDir& dir) {
  Files files;
  for (const std::string& name : dir.entries()) files[name] = readFile(dir.file(name));
  return files;
}

std::set<std::string> namesOf(const Files& files) {
  std::set<std::string> names;
  for (const auto& entry : files) names.insert(entry.first);
  return names;
}

void copyInto(const TempDir& dir, const Files& files) {
  for (const auto& [name, bytes] : files) writeFile(dir.file(name), bytes);
}

// The environment's sanitizer options with `option` added, for a run whose
// setting would stop a sanitized build's runtime; a plain build ignores them.
std::string asanOptionsWith(const char* option) {
  const char* const asanOptions = std::getenv("ASAN_OPTIONS");
  return std::string("ASAN_OPTIONS=") + (asanOptions != nullptr ? asanOptions : "") + ":" + option;
}

RunResult runSwapping(const std::vector<std::string>& arguments, const TempDir& dir,
                      const std::string& swappedName, const std::string& swapWith) {
  std::vector<std::string> command = {
      "/usr/bin/env", std::string("LD_PRELOAD=") + IMBRIX_SWAP_ON_OPEN,
      // A sanitized build's runtime would refuse to come after the preload.
      asanOptionsWith("verify_asan_link_order=0"), "IMBRIX_SWAP_NAME=" + swappedName,
      "IMBRIX_SWAP_WITH=" + swapWith, IMBRIX_BINARY};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return runProgram(command, dir.path());
}

// Runs `arguments` over the files of `first`, once as they are and once with
// `swappedName` replaced by its namesake in `second` right after the run's
// first open of it: the second run must end exactly as the first, with the
// same output and the same files, byte for byte, the swapped name aside.
void expectOutcomeOfTheFileOpenedFirst(const std::vector<std::string>& arguments,
                                       const TempDir& first, const TempDir& second,
                                       const std::string& swappedName) {
  TempDir reference;
  TempDir swapped;
  copyInto(reference, contents(first));
  copyInto(swapped, contents(first));
  TempDir spare;  // the file renamed over the input, in a folder of its own
  const std::string other = readFile(second.file(swappedName));
  writeFile(spare.file(swappedName), other);

  const RunResult expected = runImbrix(arguments, reference.path());
  const RunResult run = runSwapping(arguments, swapped, swappedName, spare.file(swappedName));
  EXPECT_EQ(expected.exitCode, 0) << expected.out;  // every first file is one the run takes
  EXPECT_EQ(run.exitCode, expected.exitCode);
  EXPECT_EQ(run.out, expected.out);
  EXPECT_EQ(run.err, "");
  Files files = contents(swapped);
  Files expectedFiles = contents(reference);
  // The swap did happen: the name holds the other file now.
  EXPECT_TRUE(files[swappedName] == other);
  files.erase(swappedName);
  expectedFiles.erase(swappedName);
  EXPECT_EQ(namesOf(files), namesOf(expectedFiles));
  for (const auto& [name, bytes] : expectedFiles) {
    EXPECT_TRUE(files[name] == bytes) << name << " differs from the first file's outcome";
  }
}

TEST(InputOpenedOnce, EveryOperationEndsAsOnTheFileOpenedFirst) {
  for (FREE_IMAGE_FORMAT format : {FIF_PNG, FIF_TIFF, FIF_ICO, FIF_BMP, FIF_TARGA}) {
    TempDir first;
    TempDir second;
    writeInputs(format, first, 1);
    writeInputs(format, second, 7);
    for (const Operation& operation : operationsOn(format)) {
      SCOPED_TRACE(extensionOf(format) + " " + operation.name);
      expectOutcomeOfTheFileOpenedFirst(operation.arguments, first, second, operation.inputs[0]);
    }
  }
}

// A run that rewrites a file in place reads the version at the name once it
// holds the lock on it: a new version renamed over the file while the run
// waited is the one rewritten, and is not lost.
TEST(InputOpenedOnce, RewriteStartsFromTheVersionTheLockIsOn) {
  for (FREE_IMAGE_FORMAT format : {FIF_TIFF, FIF_ICO}) {
    TempDir first;
    TempDir second;
    writeInputs(format, first, 1);
    writeInputs(format, second, 7);
    const std::string x = "." + extensionOf(format);
    const std::vector<std::vector<std::string>> rewrites = {
        {"-f" + extensionOf(format), "-i", "-w16", "-h16", "-c2", "sheet" + x, "tile" + x},
        {"-f" + extensionOf(format), "-a", "pages" + x, "in" + x}};
    for (const std::vector<std::string>& arguments : rewrites) {
      const std::string& rewritten = arguments[arguments.size() - 2];
      SCOPED_TRACE(arguments[0] + " " + arguments[1]);
      TempDir reference;
      TempDir swapped;
      TempDir spare;
      copyInto(reference, contents(first));
      copyInto(swapped, contents(first));
      writeFile(reference.file(rewritten), readFile(second.file(rewritten)));
      writeFile(spare.file(rewritten), readFile(second.file(rewritten)));

      const RunResult expected = runImbrix(arguments, reference.path());
      const RunResult run = runSwapping(arguments, swapped, rewritten, spare.file(rewritten));
      EXPECT_EQ(expected.exitCode, 0) << expected.out;
      EXPECT_EQ(run.exitCode, expected.exitCode);
      EXPECT_EQ(run.out, expected.out);
      EXPECT_TRUE(contents(swapped) == contents(reference));
    }
  }
}

// A damaged file that the checks refuse, and on which the library's reader
// crashes, never reaches the reader as the good file the checks passed.
TEST(InputOpenedOnce, DamagedTargaIsNotDecodedAsTheFileThatWasJudged) {
  TempDir first;
  TempDir second;
  saveFixture(FIF_TARGA, makePatternImage(32, 32, 24, 1).get(), first.file("in.tga"));
  for (const HostileFile& file : knownHostileFiles()) {
    if (std::string(file.name) == "rle-colour-map-past-end.tga") {
      writeFile(second.file("in.tga"), file.bytes);
    }
  }
  ASSERT_FALSE(readFile(second.file("in.tga")).empty());
  expectOutcomeOfTheFileOpenedFirst({"-ftga", "-ctga", "in.tga", "out.tga"}, first, second,
                                    "in.tga");
}

// The associated-alpha mend is chosen from the directory of the file whose
// pixels it is applied to.
TEST(InputOpenedOnce, AlphaMendIsChosenForThePixelsItMends) {
  TempDir first;
  TempDir second;
  for (const TempDir* dir : {&first, &second}) {
    saveFixture(FIF_PNG, makePatternImage(8, 8, 32, 3).get(), dir->file("rgba.png"));
  }
  runChecked({"/usr/bin/convert", "rgba.png", "-define", "tiff:alpha=associated", "in.tif"},
             first.path());
  runChecked(
      {"/usr/bin/convert", "rgba.png", "-negate", "-define", "tiff:alpha=unassociated", "in.tif"},
      second.path());
  expectOutcomeOfTheFileOpenedFirst({"-ftif", "-cpng", "in.tif", "out.png"}, first, second,
                                    "in.tif");
}

// The icon entry appended is the one the icon writer judged: one of a size
// the writer refuses does not slip in by the name.
TEST(InputOpenedOnce, IconEntryAppendedIsTheEntryTheWriterJudged) {
  TempDir first;
  TempDir second;
  const ImagePtr page = makePage(32, 32, 32, 1);
  const ImagePtr refused = makePage(64, 48, 32, 2);
  writeMultipage(FIF_ICO, first.file("pages.ico"), {page.get()});
  writeMultipage(FIF_ICO, first.file("page.ico"), {page.get()});
  writePngIcon(second.file("page.ico"), {refused.get()});
  expectOutcomeOfTheFileOpenedFirst({"-fico", "-a", "pages.ico", "page.ico"}, first, second,
                                    "page.ico");
}

bool straceWorks() {
  return runProgram({"/usr/bin/strace", "-o", "/dev/null", "/bin/true"}).exitCode == 0;
}

// How often the run opened `name`, spelt as it was given, from strace's log:
// lines such as `1234 openat(AT_FDCWD, "in.png", O_RDONLY...) = 3`.
int opensOf(const std::string& log, const std::string& name) {
  int opens = 0;
  std::istringstream lines(log);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t call = line.find_first_not_of("0123456789 ");
    const size_t paren = line.find('(', call);
    if (call == std::string::npos || paren == std::string::npos) continue;
    const std::string syscall = line.substr(call, paren - call);
    if (syscall != "open" && syscall != "openat" && syscall != "openat2" && syscall != "creat") {
      continue;
    }
    std::string arguments = line.substr(paren + 1);
    const std::string atWorkingFolder = "AT_FDCWD, ";
    if (arguments.compare(0, atWorkingFolder.size(), atWorkingFolder) == 0) {
      arguments.erase(0, atWorkingFolder.size());
    }
    const std::string quoted = "\"" + name + "\"";
    if (arguments.compare(0, quoted.size(), quoted) == 0) ++opens;
  }
  return opens;
}

TEST(InputOpenedOnce, EachInputNameIsOpenedOncePerRun) {
  if (!straceWorks()) GTEST_SKIP() << "strace cannot trace here (ptrace not permitted)";
  for (FREE_IMAGE_FORMAT format : {FIF_PNG, FIF_TIFF, FIF_ICO, FIF_BMP, FIF_TARGA}) {
    TempDir inputs;
    writeInputs(format, inputs, 1);
    const std::string f = "-f" + extensionOf(format);
    const std::string x = "." + extensionOf(format);
    std::vector<Operation> operations = operationsOn(format);
    // The output is judged against the input that was read, not by a second
    // look at the input's name.
    operations.push_back(
        {"-c onto its input", {f, "-c" + x.substr(1), "in" + x, "in" + x}, {"in" + x}});
    if (holdsPages(format)) {
      operations.push_back(
          {"-c onto its pages", {f, "-c" + x.substr(1), "pages" + x, "pages" + x}, {"pages" + x}});
    }
    for (const Operation& operation : operations) {
      SCOPED_TRACE(extensionOf(format) + " " + operation.name);
      TempDir dir;
      TempDir logs;
      copyInto(dir, contents(inputs));
      // The leak checker of a sanitized build cannot run under a tracer.
      std::vector<std::string> command = {"/usr/bin/strace",
                                          "-f",
                                          "-qq",
                                          "-e",
                                          "trace=open,openat,openat2,creat",
                                          "-E",
                                          asanOptionsWith("detect_leaks=0"),
                                          "-o",
                                          logs.file("log"),
                                          IMBRIX_BINARY};
      command.insert(command.end(), operation.arguments.begin(), operation.arguments.end());
      const RunResult run = runProgram(command, dir.path());
      const bool refused = std::string(operation.name) == "-c onto its pages";
      EXPECT_EQ(run.exitCode, refused ? 2 : 0) << run.out;
      const std::string log = readFile(logs.file("log"));
      for (const std::string& input : operation.inputs) {
        EXPECT_EQ(opensOf(log, input), 1) << input;
      }
    }
  }
}

}  // namespace
}  // namespace imbrix::test
