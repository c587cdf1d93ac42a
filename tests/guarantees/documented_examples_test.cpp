// The shell examples of the README's "Good to know" and of the manual's
// EXAMPLES, run as a user would paste them, on files of the names they use.
#include <FreeImage.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "pages/page_fixtures.h"
#include "support/images.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace imbrix::test {
namespace {

std::string sourceFile(const std::string& name) {
  return readFile(std::string(IMBRIX_SOURCE_DIR) + "/" + name);
}

// The text between each line that is exactly `open` and the next line that
// is exactly `close`, in the part of `text` that begins at `from` and ends at
// `to` (or the end).
std::vector<std::string> blocksBetween(const std::string& text, const std::string& from,
                                       const std::string& to, const std::string& open,
                                       const std::string& close) {
  std::vector<std::string> blocks;
  const size_t start = text.find(from);
  if (start == std::string::npos) return blocks;
  const std::string part = text.substr(start, text.find(to, start + from.size()) - start);
  size_t at = 0;
  while ((at = part.find("\n" + open + "\n", at)) != std::string::npos) {
    const size_t begin = at + open.size() + 2;
    const size_t end = part.find("\n" + close + "\n", begin - 1);
    if (end == std::string::npos) break;
    blocks.push_back(part.substr(begin, end + 1 - begin));
    at = end + 1;
  }
  return blocks;
}

// roff's \- is the minus that the shell sees as -, and \(aq its straight
// single quote.
std::string unescapedRoff(std::string text) {
  for (size_t at; (at = text.find("\\-")) != std::string::npos;) text.replace(at, 2, "-");
  for (size_t at; (at = text.find("\\(aq")) != std::string::npos;) text.replace(at, 4, "'");
  return text;
}

// Every file the examples name as an input.
void writeExampleInputs(const TempDir& dir) {
  saveFixture(FIF_TARGA, makePatternImage(8, 8, 24).get(), dir.file("badge.tga"));
  saveFixture(FIF_PNG, makePatternImage(16, 16, 32).get(), dir.file("sprite.png"));
  for (const unsigned side : {16u, 32u, 48u}) {
    saveFixture(FIF_PNG, makePatternImage(side, side, 32, side).get(),
                dir.file("icon-" + std::to_string(side) + ".png"));
  }
  for (unsigned n = 0; n < 3; ++n) {
    saveFixture(FIF_PNG, makePatternImage(32, 32, 32, n + 1).get(),
                dir.file("tile_" + std::to_string(n) + ".png"));
  }
  const ImagePtr first = makePatternImage(8, 8, 24);
  const ImagePtr second = makePatternImage(4, 6, 24);
  writeMultipage(FIF_TIFF, dir.file("scans.tif"), {first.get(), second.get()});
  for (unsigned n = 1; n <= 3; ++n) {
    saveFixture(FIF_PNG, makePatternImage(16, 8 * n, 24, n).get(),
                dir.file("page-" + std::to_string(n) + ".png"));
  }
  // A name a job file must quote.
  saveFixture(FIF_TARGA, makePatternImage(8, 8, 32).get(), dir.file("hero's $walk.tga"));
}

void expectEachRuns(const std::vector<std::string>& examples) {
  TempDir dir;
  writeExampleInputs(dir);
  const std::string binaryFolder =
      std::string(IMBRIX_BINARY).substr(0, std::string(IMBRIX_BINARY).rfind('/'));
  for (const std::string& example : examples) {
    const RunResult run = runProgram(
        {"/bin/bash", "-euc", "PATH=\"$0:$PATH\"; " + example, binaryFolder}, dir.path());
    EXPECT_EQ(run.exitCode, 0) << example << run.out << run.err;
    EXPECT_EQ(run.out, "") << example;
  }
}

TEST(DocumentedExamples, TheReadmesGoodToKnowRunsAsShown) {
  const std::vector<std::string> examples =
      blocksBetween(sourceFile("README.md"), "\n## Good to know\n", "\n## ", "```sh", "```");
  ASSERT_GE(examples.size(), 2u);
  expectEachRuns(examples);
}

TEST(DocumentedExamples, TheManualsExamplesRunAsShown) {
  const std::vector<std::string> examples = blocksBetween(
      unescapedRoff(sourceFile("docs/imbrix.1")), "\n.SH EXAMPLES\n", "\n.SH ", ".EX", ".EE");
  ASSERT_GE(examples.size(), 5u);
  expectEachRuns(examples);
}

// The README's Install section names every file `cmake --install` puts
// under its prefix, and --strip installs a binary that runs and carries no
// symbol table.
TEST(DocumentedExamples, InstallPutsTheFilesTheReadmeNames) {
  const std::string build =
      std::string(IMBRIX_BINARY).substr(0, std::string(IMBRIX_BINARY).rfind('/'));
  TempDir prefix;
  runChecked({"cmake", "--install", build, "--strip", "--prefix", prefix.path()}, ".");
  std::set<std::string> installed;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(prefix.path())) {
    if (entry.is_regular_file()) {
      installed.insert(entry.path().string().substr(prefix.path().size() + 1));
    }
  }
  const std::set<std::string> expected{"bin/imbrix", "share/man/man1/imbrix.1.gz",
                                       "share/doc/imbrix/copyright",
                                       "share/doc/imbrix/changelog.gz"};
  EXPECT_EQ(installed, expected);
  const std::string readme = sourceFile("README.md");
  const std::string install = readme.substr(readme.find("\n## Install\n"),
                                            readme.find("\n## Debian package\n") -
                                                readme.find("\n## Install\n"));
  for (const std::string& file : expected) {
    EXPECT_NE(install.find("`" + file + "`"), std::string::npos) << file;
  }
  const RunResult version = runProgram({prefix.file("bin/imbrix"), "--version"}, ".");
  EXPECT_EQ(version.exitCode, 0);
  const std::string symbols = runChecked({"readelf", "-S", prefix.file("bin/imbrix")}, ".");
  EXPECT_EQ(symbols.find(".symtab"), std::string::npos);
  EXPECT_EQ(symbols.find(".debug_info"), std::string::npos);
}

}  // namespace
}  // namespace imbrix::test
