// Files nobody should trust: every run over them ends in exit code 0 or 2,
// says why when it fails, stays within time and memory, writes nothing to
// standard error and leaves no temporary or working file behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "admission/hostile_files.h"
#include "support/format_names.h"
#include "support/images.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace imbrix::test {
namespace {

// 2 x 1024 x 1024 kilobytes is 2 GiB of peak memory a run may reach, far below what the largest
// declared images would cost.
constexpr long kMemoryCeilingKilobytes = 2L * 1024 * 1024;
// Each of these runs takes milliseconds; the bound only catches a hang, with
// room for a loaded machine or a sanitizer build.
constexpr unsigned kHangSeconds = 20;

// Every operation that reads `in` as its first input.
std::vector<std::vector<std::string>> operationsOn(FREE_IMAGE_FORMAT format) {
  const std::string f = formatOption(format);
  // Each run converts, splits off alpha, joins the file with itself, cuts 4 x 4 tiles, and uses
  // the file as both sheet and tile of -i.
  std::vector<std::vector<std::string>> runs = {
      {f, formatOption(format, 'c'), "in", "out"},
      {f, "-s", "in", "colour", "alpha"},
      {f, "-j", "in", "in", "joined"},
      {f, "-t", "-w4", "-h4", "in", "tile", ".x"},
      {f, "-i", "-w4", "-h4", "-c2", "in", "in"},
  };
  // The page split and the append run only on TIFF and ICO.
  if (format == FIF_TIFF || format == FIF_ICO) {
    runs.push_back({f, "-m", "in", "page", ".x"});
    runs.push_back({f, "-a", "in", "in"});
  }
  return runs;
}

// A name counts as a leftover if it contains any of these markers anywhere.
bool isLeftover(const std::string& name) {
  return name.find(".imbrix-") != std::string::npos || name.find(".ficache") != std::string::npos ||
         name.find(".fispool") != std::string::npos;
}

// A contained run exits 0 or 2, shows an "Error: " line when it exits 2, leaves standard error
// empty and stays under the memory ceiling.
void expectContained(const RunResult& run, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 2) << "exit " << run.exitCode << "\n" << run.out;
  if (run.exitCode == 2) {
    EXPECT_NE(run.out.find("Error: "), std::string::npos);
  }
  EXPECT_EQ(run.err, "");
  EXPECT_LT(run.peakKilobytes, kMemoryCeilingKilobytes);
}

// Each operation gets a fresh folder and a freshly written input, because -i and -a write into
// "in" and one run's outputs must not reach the next.
void runEveryOperation(const HostileFile& file) {
  const RunLimits bounded{-1, kHangSeconds};
  for (const std::vector<std::string>& arguments : operationsOn(file.format)) {
    TempDir dir;
    writeHostileFile(dir.file("in"), file);
    const RunResult run = runImbrix(arguments, dir.path(), bounded);
    // arguments[1] names the operation, since arguments[0] is always the format option.
    expectContained(run, std::string(file.name) + " " + arguments[1]);
    for (const std::string& name : dir.entries()) EXPECT_FALSE(isLeftover(name)) << name;
  }
}

// A 16 x 16 pattern at 32 bits, saved in the format and read back as bytes, is the valid file that
// the damaged variants start from.
std::string validFile(FREE_IMAGE_FORMAT format) {
  TempDir dir;
  saveFixture(format, makePatternImage(16, 16, 32).get(), dir.file("valid"));
  return readFile(dir.file("valid"));
}

class DamagedFiles : public ::testing::TestWithParam<FREE_IMAGE_FORMAT> {};

// The HostileFile holds label.c_str(), so each label must stay in scope until runEveryOperation
// returns, as it does here.
TEST_P(DamagedFiles, TruncationsAndHeaderFlipsAreContained) {
  const std::string valid = validFile(GetParam());
  int variant = 0;
  for (const std::string& bytes : truncations(valid)) {
    const std::string label = "truncated to " + std::to_string(bytes.size());
    runEveryOperation({label.c_str(), GetParam(), bytes});
  }
  // headerBitFlips yields one copy per byte in order, so variant equals the inverted byte's
  // offset, up to 24 or the file's length.
  for (const std::string& bytes : headerBitFlips(valid, 24)) {
    const std::string label = "byte " + std::to_string(variant++) + " inverted";
    runEveryOperation({label.c_str(), GetParam(), bytes});
  }
}

INSTANTIATE_TEST_SUITE_P(EachFormat, DamagedFiles,
                         ::testing::Values(FIF_PNG, FIF_TARGA, FIF_TIFF, FIF_BMP, FIF_ICO),
                         [](const auto& format) { return extensionOf(format.param); });

TEST(HostileFiles, KnownLibraryFaultsAreContainedInEveryOperation) {
  for (const HostileFile& file : knownHostileFiles()) runEveryOperation(file);
}

// The verdicts follow knownHostileFiles in order. The size check and the name check at each step
// stop the test as soon as the two lists drift apart.
TEST(HostileFiles, EachEndsWithItsOwnVerdict) {
  const struct {
    const char* name;
    const char* lastLine;  // nullptr: converts
  } verdicts[] = {
      {"negative-width.ico", "Error: Failed to load in\n"},
      {"negative-height.ico", "Error: Failed to load in\n"},
      {"odd-bit-count.ico", "Error: Failed to load in\n"},
      {"id-past-end.tga", "Error: Failed to load in\n"},
      {"huge.tga", "Error: Image too large: in\n"},
      {"rle4-huge.bmp", "Error: Image too large: in\n"},
      {"huge.bmp", "Error: Image too large: in\n"},
      {"oversized-chunk.png", "Error: Failed to load in\n"},
      {"exif-in-main.tif", nullptr},
      {"empty.png", "Error: Failed to load in\n"},
      {"header-cut-short.tga", "Error: Failed to load in\n"},
      {"one-byte.ico", "Error: Failed to load in\n"},
      {"cut-short.tga", "Error: Failed to load in\n"},
      {"cut-short.bmp", "Error: Failed to load in\n"},
      {"rle-colour-map-past-end.tga", "Error: Failed to load in\n"},
      {"rle-cut-short.tga", "Error: Failed to load in\n"},
      {"rle16-packets-across-the-buffer.tga", nullptr},
      {"rle-fewer-bytes-than-rows.tga", nullptr},
      {"rle-terabyte-tail.tga", nullptr},
      {"stamp-past-footer.tga", "Error: Failed to load in\n"},
      {"stamp-one-byte-short.tga", "Error: Failed to load in\n"},
      {"extension-area-past-end.tga", "Error: Failed to load in\n"},
      {"huge-two-level.tif", "Error: Image too large: in\n"},
      {"huge-without-link.tif", "Error: Image too large: in\n"},
  };
  const std::vector<HostileFile> files = knownHostileFiles();
  ASSERT_EQ(files.size(), std::size(verdicts));
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i].name);
    ASSERT_STREQ(files[i].name, verdicts[i].name);
    TempDir dir;
    writeHostileFile(dir.file("in"), files[i]);
    const std::string ext = extensionOf(files[i].format);
    // Each file is converted to its own format. A verdict of nullptr means the conversion must
    // succeed and its output must load back.
    const RunResult run = runImbrix({"-f" + ext, "-c" + ext, "in", "out"}, dir.path());
    if (verdicts[i].lastLine == nullptr) {
      EXPECT_EQ(run.exitCode, 0) << run.out;
      EXPECT_TRUE(loadBack(files[i].format, dir.file("out")));
    } else {
      EXPECT_EQ(run.exitCode, 2);
      // The last "Error: " line must be exactly the verdict, and a refusal must leave "in" as the
      // only entry.
      ASSERT_GE(run.out.size(), std::string(verdicts[i].lastLine).size()) << run.out;
      EXPECT_EQ(run.out.substr(run.out.rfind("Error: ")), verdicts[i].lastLine);
      EXPECT_EQ(dir.entries(), std::set<std::string>{"in"});
    }
  }
}

// A pipe, a folder and /dev/null are all refused with the loader's message. Opening a pipe with no
// writer can block, so the hang bound matters here.
TEST(HostileFiles, OnlyRegularFilesAreRead) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
  ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0700), 0);
  const RunLimits bounded{-1, kHangSeconds};
  for (const std::string& input :
       {std::string("pipe"), std::string("folder"), std::string("/dev/null")}) {
    SCOPED_TRACE(input);
    const RunResult convert = runImbrix({"-fpng", "-ctga", input, "out"}, dir.path(), bounded);
    EXPECT_EQ(convert.exitCode, 2);
    EXPECT_EQ(convert.out, "Error: Failed to load " + input + "\n");
    const RunResult pages = runImbrix({"-ftif", "-m", input, "p", ".tif"}, dir.path(), bounded);
    EXPECT_EQ(pages.exitCode, 2);
    EXPECT_EQ(pages.out, "Error: Failed to load multipage file " + input + "\n");
  }
  // /dev/null lies outside the folder, so only the folder and the pipe may remain.
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"folder", "pipe"}));
}

}  // namespace
}  // namespace imbrix::test
