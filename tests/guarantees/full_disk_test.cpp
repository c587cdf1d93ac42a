// A disk that fills up, played by a file-size limit, in the middle of any
// write, from the first bytes of a file to its last.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "pages/page_fixtures.h"
#include "support/icon_file.h"
#include "support/images.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace imbrix::test {
namespace {

// Every writing operation against a file-size limit that no output fits in:
// what existed stays byte-identical, and nothing partial appears.
TEST(FullDisk, NoOperationLeavesAPartialOrDamagedFile) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> existing;  // files present before, to stay as they were
  };
  const Case cases[] = {
      {{"-ftga", "-ctga", "a.tga", "out.tga"}, {"out.tga"}},
      {{"-ftga", "-s", "a.tga", "colour.tga", "alpha.tga"}, {"colour.tga", "alpha.tga"}},
      {{"-ftga", "-j", "colour24.tga", "grey.tga", "out.tga"}, {"out.tga"}},
      {{"-ftga", "-t", "-w32", "-h32", "a.tga", "tile_", ".tga"}, {"tile_0.tga"}},
      {{"-ftga", "-i", "-w32", "-h32", "-c0", "a.tga", "tile.tga"}, {"a.tga"}},
      {{"-ftif", "-m", "pages.tif", "p", ".tif"}, {"p0-64x64-32.tif"}},
      {{"-ftif", "-a", "pages.tif", "page.tif"}, {"pages.tif"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[1]);
    TempDir dir;
    ImagePtr image = noiseImage(64, 32);
    saveFixture(FIF_TARGA, image.get(), dir.file("a.tga"));
    saveFixture(FIF_TARGA, noiseImage(64, 24).get(), dir.file("colour24.tga"));
    saveFixture(FIF_TARGA, noiseImage(64, 8).get(), dir.file("grey.tga"));
    saveFixture(FIF_TARGA, noiseImage(32, 32, 7).get(), dir.file("tile.tga"));
    saveFixture(FIF_TIFF, noiseImage(64, 32, 3).get(), dir.file("page.tif"));
    writeMultipage(FIF_TIFF, dir.file("pages.tif"), {image.get(), image.get()});
    for (const std::string& name : c.existing) {
      if (!readFile(dir.file(name)).empty()) continue;
      writeFile(dir.file(name), "existing " + name);
    }
    std::vector<std::string> contents;
    const std::set<std::string> before = dir.entries();
    for (const std::string& name : before) contents.push_back(readFile(dir.file(name)));

    const RunResult run = runImbrix(c.arguments, dir.path(), RunLimits{2048});
    EXPECT_EQ(run.exitCode, 2) << run.out;
    EXPECT_NE(run.out.find("Error: Failed to save "), std::string::npos) << run.out;
    EXPECT_EQ(dir.entries(), before);
    size_t i = 0;
    for (const std::string& name : before)
      EXPECT_EQ(readFile(dir.file(name)), contents[i++]) << name;
  }
}

// What stood at the name stays, and a new name is not taken.
TEST(FullDisk, ConversionLeavesTheExistingFileAndNoPartialFile) {
  TempDir dir;
  saveFixture(FIF_PNG, makePatternImage(300, 300, 32).get(), dir.file("big.png"));
  writeFile(dir.file("old"), "what the user had");
  const RunLimits tiny{4096};
  const RunResult run = runImbrix({"-fpng", "-ctga", "big.png", "old"}, dir.path(), tiny);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, "Error: Failed to save old\n");
  EXPECT_EQ(readFile(dir.file("old")), "what the user had");
  EXPECT_EQ(runImbrix({"-fpng", "-ctga", "big.png", "new.tga"}, dir.path(), tiny).exitCode, 2);
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"big.png", "old"}));
}

// A PNG large enough to be deflated on every core, the disk full before its
// image data, in the middle of its bands and at its last bytes.
TEST(FullDisk, LargePngSaveLeavesNoFile) {
  TempDir dir;
  saveFixture(FIF_TARGA, noiseImage(1300, 24).get(), dir.file("big.tga"));
  ASSERT_EQ(runImbrix({"-ftga", "-cpng", "big.tga", "whole.png"}, dir.path()).exitCode, 0);
  const long size = static_cast<long>(readFile(dir.file("whole.png")).size());
  writeFile(dir.file("old.png"), "what the user had");
  for (const long limit : {4096L, size / 2, size - 8}) {
    SCOPED_TRACE(limit);
    for (const char* output : {"old.png", "new.png"}) {
      const RunResult run =
          runImbrix({"-ftga", "-cpng", "big.tga", output}, dir.path(), RunLimits{limit});
      EXPECT_EQ(run.exitCode, 2);
      EXPECT_EQ(run.out, std::string("Error: Failed to save ") + output + "\n");
    }
    EXPECT_EQ(readFile(dir.file("old.png")), "what the user had");
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"big.tga", "whole.png", "old.png"}));
  }
}

// A disk that fills up anywhere in the new file, up to its last bytes.
TEST(FullDisk, IconAppendLeavesTheIconAsItWas) {
  TempDir dir;
  const Bytes icon = iconFile(legacyIconEntries());
  writeFile(dir.file("icon.ico"), std::string(icon.begin(), icon.end()));
  writeMultipage(FIF_ICO, dir.file("page.ico"), {makePage(32, 32, 32, 9).get()});
  const std::string before = readFile(dir.file("icon.ico"));
  for (const long limit : {64L, static_cast<long>(before.size()) + 20}) {
    SCOPED_TRACE(limit);
    const RunResult run =
        runImbrix({"-fico", "-a", "icon.ico", "page.ico"}, dir.path(), RunLimits{limit});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "Error: Failed to save icon.ico\n");
    EXPECT_EQ(readFile(dir.file("icon.ico")), before);
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"icon.ico", "page.ico"}));
  }
}

}  // namespace
}  // namespace imbrix::test
