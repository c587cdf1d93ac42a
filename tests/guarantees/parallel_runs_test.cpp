// Runs started together, as a parallel build starts them: each one's tile or
// page is there exactly once afterwards, whatever order they ran in.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "pages/page_fixtures.h"
#include "support/images.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace imbrix::test {
namespace {

// Eight tool processes are started at once for each repetition.
constexpr size_t kRuns = 8;

// Runs each command on its own thread; result i always belongs to command i, whatever order the
// processes finish in.
std::vector<RunResult> runTogether(const std::vector<std::vector<std::string>>& commands,
                                   const std::string& where) {
  std::vector<RunResult> results(commands.size());
  std::vector<std::thread> threads;
  for (size_t i = 0; i < commands.size(); ++i) {
    // `i` is captured by value so each thread writes its own slot; the rest is captured by
    // reference and stays valid because every thread is joined before returning.
    threads.emplace_back([&, i] { results[i] = runImbrix(commands[i], where); });
  }
  for (std::thread& thread : threads) thread.join();
  return results;
}

TEST(ParallelRuns, InsertsIntoOneSheetKeepEveryTile) {
  TempDir dir;
  std::vector<Bytes> tiles;
  std::vector<std::vector<std::string>> commands;
  for (size_t i = 0; i < kRuns; ++i) {
    // Seeds 100 to 107 give each tile distinct pixels, so its cell in the sheet can be told apart.
    ImagePtr tile = makePatternImage(8, 8, 24, 100 + static_cast<unsigned>(i));
    tiles.push_back(pixelRows(tile.get()));
    const std::string name = "tile" + std::to_string(i) + ".tga";
    saveFixture(FIF_TARGA, tile.get(), dir.file(name));
    commands.push_back({"-ftga", "-i", "-w8", "-h8", "-c0", "sheet.tga", name});
  }
  ImagePtr first = makePatternImage(8, 8, 24, 99);
  // Three repetitions, each starting from a fresh one-cell sheet, give the races more than one
  // chance to show.
  for (int repetition = 0; repetition < 3; ++repetition) {
    SCOPED_TRACE(repetition);
    saveFixture(FIF_TARGA, first.get(), dir.file("sheet.tga"));
    for (const RunResult& run : runTogether(commands, dir.path())) {
      EXPECT_EQ(run.exitCode, 0) << run.out;
    }
    ImagePtr sheet = loadBack(FIF_TARGA, dir.file("sheet.tga"));
    ASSERT_TRUE(sheet);
    // 8 * (8 + 1) = 72 pixels: the starting cell plus one 8-pixel column per run, so a lost insert
    // shows as a narrower sheet.
    ASSERT_EQ(FreeImage_GetWidth(sheet.get()), static_cast<unsigned>(8 * (kRuns + 1)));
    EXPECT_EQ(rectangleRows(sheet.get(), 0, 0, 8, 8), pixelRows(first.get()));
    // Counts how many cells match each tile; all ones means no tile was lost, duplicated or
    // overwritten, in any order.
    std::vector<int> seen(kRuns, 0);
    for (unsigned column = 1; column <= kRuns; ++column) {
      const Bytes cell = rectangleRows(sheet.get(), column * 8, 0, 8, 8);
      for (size_t i = 0; i < kRuns; ++i) seen[i] += cell == tiles[i] ? 1 : 0;
    }
    EXPECT_EQ(seen, std::vector<int>(kRuns, 1));
  }
  // Only the sheet and the eight tiles remain, so no run left an extra file behind.
  EXPECT_EQ(dir.entries().size(), kRuns + 1);
}

TEST(ParallelRuns, AppendsOntoOneFileKeepEveryPage) {
  for (const FREE_IMAGE_FORMAT format : {FIF_TIFF, FIF_ICO}) {
    SCOPED_TRACE(format);
    TempDir dir;
    const char* option = format == FIF_TIFF ? "-ftif" : "-fico";
    std::vector<Bytes> pages;
    std::vector<std::vector<std::string>> commands;
    for (size_t i = 0; i < kRuns; ++i) {
      ImagePtr page = makePatternImage(16, 16, 32, 200 + static_cast<unsigned>(i));
      pages.push_back(pixelRows(page.get()));
      // The names carry no extension; the -f option alone gives the format.
      const std::string name = "page" + std::to_string(i);
      saveFixture(format, page.get(), dir.file(name));
      commands.push_back({option, "-a", "m", name});
    }
    ImagePtr first = makePatternImage(16, 16, 32, 199);
    for (int repetition = 0; repetition < 3; ++repetition) {
      SCOPED_TRACE(repetition);
      // `m` is reset to the single seed-199 page before each repetition.
      writeMultipage(format, dir.file("m"), {first.get()});
      for (const RunResult& run : runTogether(commands, dir.path())) {
        EXPECT_EQ(run.exitCode, 0) << run.out;
      }
      const std::vector<ImagePtr> after = readPages(format, dir.file("m"));
      // Nine pages: the first plus one appended by each of the eight runs.
      ASSERT_EQ(after.size(), kRuns + 1);
      EXPECT_EQ(pixelRows(after[0].get()), pixelRows(first.get()));
      std::vector<int> seen(kRuns, 0);
      for (size_t page = 1; page < after.size(); ++page) {
        const Bytes pixels = pixelRows(after[page].get());
        for (size_t i = 0; i < kRuns; ++i) seen[i] += pixels == pages[i] ? 1 : 0;
      }
      EXPECT_EQ(seen, std::vector<int>(kRuns, 1));
    }
    // Only `m` and the eight page files are left in the folder.
    EXPECT_EQ(dir.entries().size(), kRuns + 1);
  }
}

}  // namespace
}  // namespace imbrix::test
