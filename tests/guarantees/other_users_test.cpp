// Writes as users run the tool: as another user in folders they may or may
// not write, many runs into one file at once, interrupts at any moment, and
// the in-place rewrites reaching the disk. Wherever a direct write (cp)
// works, every operation works, and a file keeps its owner.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include "pages/page_fixtures.h"
#include "support/images.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace imbrix::test {
namespace {

constexpr uid_t kUser = 64001;   // who runs the tool
constexpr uid_t kOther = 64002;  // another user of the same group
constexpr gid_t kGroup = 64000;

struct Owner {
  uid_t uid;
  gid_t gid;
  mode_t mode;
  bool operator==(const Owner& other) const {
    return uid == other.uid && gid == other.gid && mode == other.mode;
  }
};

Owner ownerOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return {info.st_uid, info.st_gid, info.st_mode & 07777};
}

void setOwner(const std::string& path, const Owner& owner) {
  ASSERT_EQ(chown(path.c_str(), owner.uid, owner.gid), 0) << path;
  ASSERT_EQ(chmod(path.c_str(), owner.mode), 0) << path;
}

std::map<std::string, std::string> contentsOf(const std::string& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    contents[entry.path().filename().string()] = readFile(entry.path().string());
  }
  return contents;
}

// A place as users meet it: the folder's owner and mode, and the owner and
// mode of every file an operation writes, which exist beforehand.
struct Place {
  const char* what;
  Owner folder;
  Owner target;
  bool cpWorks;  // what a direct write does there, checked below as well
};

struct Operation {
  std::vector<std::string> arguments;
  std::vector<std::string> targets;  // in the place; the inputs are in ../in
};

class AsAnotherUser : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the tool as other users";
    chmod(dir.path().c_str(), 0755);
    // A copy of the binary that the users can reach wherever the build is.
    std::filesystem::copy_file(IMBRIX_BINARY, binary());
    std::filesystem::create_directory(dir.file("in"));
    ImagePtr page = makePatternImage(32, 32, 32);
    saveFixture(FIF_TARGA, page.get(), dir.file("in/a.tga"));
    saveFixture(FIF_TARGA, makePatternImage(32, 32, 24, 2).get(), dir.file("in/colour.tga"));
    saveFixture(FIF_TARGA, makePatternImage(32, 32, 8, 3).get(), dir.file("in/alpha.tga"));
    saveFixture(FIF_TIFF, makePatternImage(32, 32, 32, 4).get(), dir.file("in/one.tif"));
    saveFixture(FIF_TIFF, makePatternImage(32, 32, 32, 5).get(), dir.file("in/page.tif"));
  }

  std::string binary() const { return dir.file("imbrix"); }

  RunResult runAs(uid_t user, const std::vector<std::string>& command, const std::string& where) {
    std::vector<std::string> argv{"setpriv", "--reuid=" + std::to_string(user),
                                  "--regid=" + std::to_string(kGroup),
                                  "--groups=" + std::to_string(kGroup)};
    argv.insert(argv.end(), command.begin(), command.end());
    return runProgram(argv, where);
  }

  // The place's folder, with each target holding a valid file of its kind.
  std::string makePlace(const std::string& name, const Place& place, const Operation& operation) {
    const std::string folder = dir.file(name);
    std::filesystem::create_directory(folder);
    for (const std::string& target : operation.targets) {
      const std::string path = folder + "/" + target;
      if (target == "sheet.tga") {
        std::filesystem::copy_file(dir.file("in/a.tga"), path);
      } else if (target == "m.tif") {
        std::filesystem::copy_file(dir.file("in/one.tif"), path);
      } else {
        writeFile(path, "the file that was there");
      }
      setOwner(path, place.target);
    }
    setOwner(folder, place.folder);
    return folder;
  }

  TempDir dir;
};

TEST_F(AsAnotherUser, EveryOperationWritesWhereCpDoesAndKeepsTheOwner) {
  const Place places[] = {
      {"own file in own folder", {kUser, kGroup, 0755}, {kUser, kGroup, 0644}, true},
      {"read-only file in own folder", {kUser, kGroup, 0755}, {kUser, kGroup, 0444}, false},
      {"own file in a folder of root's", {0, 0, 0755}, {kUser, kGroup, 0664}, true},
      {"another's 0666 file in a sticky folder", {0, 0, 01777}, {kOther, kOther, 0666}, true},
      {"another's file in a group folder", {0, kGroup, 02775}, {kOther, kGroup, 0664}, true},
  };
  const Operation operations[] = {
      {{"-ftga", "-ctga", "../in/a.tga", "out.tga"}, {"out.tga"}},
      {{"-ftga", "-s", "../in/a.tga", "c.tga", "a8.tga"}, {"c.tga", "a8.tga"}},
      {{"-ftga", "-j", "../in/colour.tga", "../in/alpha.tga", "out.tga"}, {"out.tga"}},
      {{"-ftga", "-t", "-w32", "-h32", "../in/a.tga", "t", ".tga"}, {"t0.tga"}},
      {{"-ftga", "-i", "-w32", "-h32", "-c0", "sheet.tga", "../in/a.tga"}, {"sheet.tga"}},
      {{"-ftif", "-m", "../in/one.tif", "p", ".tif"}, {"p0-32x32-32.tif"}},
      {{"-ftif", "-a", "m.tif", "../in/page.tif"}, {"m.tif"}},
  };
  int number = 0;
  for (const Place& place : places) {
    // What a direct write does in such a place.
    const Operation copy{{}, {"copied"}};
    const std::string cpFolder = makePlace("cp" + std::to_string(number), place, copy);
    const bool cpWorks = runAs(kUser, {"cp", "../in/a.tga", "copied"}, cpFolder).exitCode == 0;
    ASSERT_EQ(cpWorks, place.cpWorks) << place.what;

    for (const Operation& operation : operations) {
      SCOPED_TRACE(std::string(place.what) + ": " + operation.arguments[1]);
      const std::string folder = makePlace("place" + std::to_string(number++), place, operation);
      const std::map<std::string, std::string> before = contentsOf(folder);
      std::vector<std::string> command{binary()};
      command.insert(command.end(), operation.arguments.begin(), operation.arguments.end());

      const RunResult run = runAs(kUser, command, folder);
      const std::map<std::string, std::string> after = contentsOf(folder);
      ASSERT_EQ(after.size(), before.size()) << "files appeared or went";
      if (cpWorks) {
        EXPECT_EQ(run.exitCode, 0) << run.out;
        for (const std::string& target : operation.targets) {
          EXPECT_NE(after.at(target), before.at(target)) << target;
        }
      } else {
        EXPECT_EQ(run.exitCode, 2);
        const std::string last = "Error: Failed to save " + operation.targets[0] + "\n";
        EXPECT_EQ(run.out.substr(run.out.rfind("Error: ")), last);
        EXPECT_EQ(after, before);
      }
      for (const std::string& target : operation.targets) {
        EXPECT_TRUE(ownerOf(folder + "/" + target) == place.target) << target;
      }
    }
  }
}

// Runs started together, as a parallel build starts them: each one's tile or
// page is there exactly once afterwards, whatever order they ran in.
constexpr size_t kRuns = 8;

std::vector<RunResult> runTogether(const std::vector<std::vector<std::string>>& commands,
                                   const std::string& where) {
  std::vector<RunResult> results(commands.size());
  std::vector<std::thread> threads;
  for (size_t i = 0; i < commands.size(); ++i) {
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
    ImagePtr tile = makePatternImage(8, 8, 24, 100 + static_cast<unsigned>(i));
    tiles.push_back(pixelRows(tile.get()));
    const std::string name = "tile" + std::to_string(i) + ".tga";
    saveFixture(FIF_TARGA, tile.get(), dir.file(name));
    commands.push_back({"-ftga", "-i", "-w8", "-h8", "-c0", "sheet.tga", name});
  }
  ImagePtr first = makePatternImage(8, 8, 24, 99);
  for (int repetition = 0; repetition < 3; ++repetition) {
    SCOPED_TRACE(repetition);
    saveFixture(FIF_TARGA, first.get(), dir.file("sheet.tga"));
    for (const RunResult& run : runTogether(commands, dir.path())) {
      EXPECT_EQ(run.exitCode, 0) << run.out;
    }
    ImagePtr sheet = loadBack(FIF_TARGA, dir.file("sheet.tga"));
    ASSERT_TRUE(sheet);
    ASSERT_EQ(FreeImage_GetWidth(sheet.get()), static_cast<unsigned>(8 * (kRuns + 1)));
    EXPECT_EQ(rectangleRows(sheet.get(), 0, 0, 8, 8), pixelRows(first.get()));
    std::vector<int> seen(kRuns, 0);
    for (unsigned column = 1; column <= kRuns; ++column) {
      const Bytes cell = rectangleRows(sheet.get(), column * 8, 0, 8, 8);
      for (size_t i = 0; i < kRuns; ++i) seen[i] += cell == tiles[i] ? 1 : 0;
    }
    EXPECT_EQ(seen, std::vector<int>(kRuns, 1));
  }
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
      const std::string name = "page" + std::to_string(i);
      saveFixture(format, page.get(), dir.file(name));
      commands.push_back({option, "-a", "m", name});
    }
    ImagePtr first = makePatternImage(16, 16, 32, 199);
    for (int repetition = 0; repetition < 3; ++repetition) {
      SCOPED_TRACE(repetition);
      writeMultipage(format, dir.file("m"), {first.get()});
      for (const RunResult& run : runTogether(commands, dir.path())) {
        EXPECT_EQ(run.exitCode, 0) << run.out;
      }
      const std::vector<ImagePtr> after = readPages(format, dir.file("m"));
      ASSERT_EQ(after.size(), kRuns + 1);
      EXPECT_EQ(pixelRows(after[0].get()), pixelRows(first.get()));
      std::vector<int> seen(kRuns, 0);
      for (size_t page = 1; page < after.size(); ++page) {
        const Bytes pixels = pixelRows(after[page].get());
        for (size_t i = 0; i < kRuns; ++i) seen[i] += pixels == pages[i] ? 1 : 0;
      }
      EXPECT_EQ(seen, std::vector<int>(kRuns, 1));
    }
    EXPECT_EQ(dir.entries().size(), kRuns + 1);
  }
}

// Ctrl-C or a build tool stopping its jobs, at any moment of a large -i or
// -a: the run ends as the signal ends it (or had finished), the file is the
// old one or the new one, whole, and nothing is left beside it.
TEST(Interrupted, RunsLeaveTheOldOrTheNewFileAndNothingElse) {
  struct Case {
    std::vector<std::string> arguments;
    const char* target;
  };
  const Case cases[] = {
      {{"-fpng", "-i", "-w64", "-h64", "-c0", "sheet.png", "tile.png"}, "sheet.png"},
      {{"-ftif", "-a", "m.tif", "page.tif"}, "m.tif"},
  };
  TempDir inputs;
  saveFixture(FIF_PNG, noiseImage(768, 32, 1).get(), inputs.file("sheet.png"));
  saveFixture(FIF_PNG, noiseImage(64, 32, 2).get(), inputs.file("tile.png"));
  ImagePtr page = noiseImage(512, 32, 3);
  writeMultipage(FIF_TIFF, inputs.file("m.tif"), {page.get(), page.get(), page.get()});
  saveFixture(FIF_TIFF, noiseImage(512, 32, 4).get(), inputs.file("page.tif"));

  std::mt19937 random(20261216);
  for (const Case& c : cases) {
    TempDir dir;
    for (const char* name : {"sheet.png", "tile.png", "m.tif", "page.tif"}) {
      std::filesystem::copy_file(inputs.file(name), dir.file(name));
    }
    const std::string old = readFile(dir.file(c.target));
    // One run to the end gives the new file and how long a run takes.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(runImbrix(c.arguments, dir.path()).exitCode, 0);
    const auto took = std::chrono::steady_clock::now() - start;
    const std::string renewed = readFile(dir.file(c.target));
    const std::set<std::string> entries = dir.entries();

    for (const int signal : {SIGINT, SIGTERM}) {
      for (int trial = 0; trial < 3; ++trial) {
        SCOPED_TRACE(c.arguments[1] + " signal " + std::to_string(signal) + " trial " +
                     std::to_string(trial));
        writeFile(dir.file(c.target), old);
        const auto delay = std::chrono::duration_cast<std::chrono::microseconds>(took) *
                           std::uniform_int_distribution<int>(0, 100)(random) / 100;
        const RunResult run = runImbrix(c.arguments, dir.path(), {}, [&](pid_t child) {
          std::this_thread::sleep_for(delay);
          kill(child, signal);
        });
        EXPECT_TRUE(run.exitCode == 128 + signal || run.exitCode == 0) << run.exitCode;
        const std::string now = readFile(dir.file(c.target));
        EXPECT_TRUE(now == old || now == renewed) << "a damaged file, " << now.size() << " bytes";
        EXPECT_EQ(dir.entries(), entries);
      }
    }
  }
}

// -i puts the new file on the disk before it takes the old one's place, and
// the folder after; -a of a TIFF puts the new page on the disk before the link
// that makes it part of the file, and the link after; other operations leave
// that to the system.
TEST(Durability, InPlaceRewritesAreSyncedBeforeAndAfterTheyTakeEffect) {
  TempDir dir;
  saveFixture(FIF_TARGA, makePatternImage(8, 8, 24).get(), dir.file("sheet.tga"));
  saveFixture(FIF_TARGA, makePatternImage(8, 8, 24, 2).get(), dir.file("tile.tga"));
  ImagePtr page = makePatternImage(16, 16, 32);
  writeMultipage(FIF_TIFF, dir.file("m.tif"), {page.get()});
  saveFixture(FIF_TIFF, page.get(), dir.file("page.tif"));

  // The file-system calls that matter here, in their order.
  const auto calls = [&](const std::vector<std::string>& arguments) {
    // LeakSanitizer, in the sanitizer build, cannot run under a tracer.
    std::vector<std::string> command{"strace",     "-qq",
                                     "-E",         "ASAN_OPTIONS=detect_leaks=0",
                                     "-e",         "trace=fsync,rename,renameat,renameat2",
                                     "-o",         dir.file("trace"),
                                     IMBRIX_BINARY};
    command.insert(command.end(), arguments.begin(), arguments.end());
    EXPECT_EQ(runProgram(command, dir.path()).exitCode, 0);
    const std::string trace = readFile(dir.file("trace"));
    std::string names;
    for (std::string::size_type line = 0; line < trace.size(); line = trace.find('\n', line) + 1) {
      names += trace.compare(line, 6, "fsync(") == 0 ? "fsync " : "rename ";
      if (trace.find('\n', line) == std::string::npos) break;
    }
    return names;
  };
  EXPECT_EQ(calls({"-ftga", "-i", "-w8", "-h8", "-c0", "sheet.tga", "tile.tga"}),
            "fsync rename fsync ");
  EXPECT_EQ(calls({"-ftif", "-a", "m.tif", "page.tif"}), "fsync fsync ");
  EXPECT_EQ(calls({"-ftga", "-ctga", "sheet.tga", "out.tga"}), "");
}

}  // namespace
}  // namespace imbrix::test
