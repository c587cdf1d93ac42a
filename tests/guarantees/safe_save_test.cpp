// The save routine every operation writes through, seen through -c: a failed
// save leaves what stood at the name as it was, and a good one keeps the
// target's mode and links; the in-place rewrites reach the disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "pages/page_fixtures.h"
#include "support/images.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace imbrix::test {
namespace {

mode_t modeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

class SafeSave : public ::testing::Test {
 protected:
  void SetUp() override {
    saveFixture(FIF_PNG, makePatternImage(300, 300, 32).get(), dir.file("big.png"));
    saveFixture(FIF_PNG, makePatternImage(16, 16, 32).get(), dir.file("icon.png"));
    writeFile(dir.file("old"), "what the user had");
  }
  TempDir dir;
};

TEST_F(SafeSave, RefusedEncodeLeavesTheExistingFileByteIdentical) {
  chmod(dir.file("old").c_str(), 0604);
  const RunResult run = runImbrix({"-fpng", "-cico", "big.png", "old"}, dir.path());
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out,
            "Error: Unsupported icon size: width x height = 300 x 300\n"
            "Error: Failed to save old\n");
  EXPECT_EQ(readFile(dir.file("old")), "what the user had");
  EXPECT_EQ(modeOf(dir.file("old")), 0604u);
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"big.png", "icon.png", "old"}));
}

TEST_F(SafeSave, RefusedEncodeOfANewFileLeavesNothing) {
  EXPECT_EQ(runImbrix({"-fpng", "-cico", "big.png", "new.ico"}, dir.path()).exitCode, 2);
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"big.png", "icon.png", "old"}));
}

TEST_F(SafeSave, OverwriteKeepsPermissionBits) {
  chmod(dir.file("old").c_str(), 0751);
  ASSERT_EQ(runImbrix({"-fpng", "-ctga", "icon.png", "old"}, dir.path()).exitCode, 0);
  EXPECT_EQ(modeOf(dir.file("old")), 0751u);
  EXPECT_TRUE(loadBack(FIF_TARGA, dir.file("old")));
}

TEST_F(SafeSave, NewFileGetsTheUsualModeLessTheUmask) {
  const mode_t mask = umask(027);
  const RunResult run = runImbrix({"-fpng", "-ctga", "icon.png", "new.tga"}, dir.path());
  umask(mask);
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_EQ(modeOf(dir.file("new.tga")), 0640u);
}

TEST_F(SafeSave, SymbolicLinkIsWrittenThroughAndStaysALink) {
  ASSERT_EQ(mkdir(dir.file("real").c_str(), 0755), 0);
  writeFile(dir.file("real/target.tga"), "old");
  ASSERT_EQ(symlink("real/target.tga", dir.file("link.tga").c_str()), 0);
  ASSERT_EQ(symlink("real/dangling.tga", dir.file("dangling.tga").c_str()), 0);

  ASSERT_EQ(runImbrix({"-fpng", "-ctga", "icon.png", "link.tga"}, dir.path()).exitCode, 0);
  ASSERT_EQ(runImbrix({"-fpng", "-ctga", "icon.png", "dangling.tga"}, dir.path()).exitCode, 0);

  struct stat info {};
  for (const char* link : {"link.tga", "dangling.tga"}) {
    ASSERT_EQ(lstat(dir.file(link).c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << link;
  }
  EXPECT_TRUE(loadBack(FIF_TARGA, dir.file("real/target.tga")));
  EXPECT_TRUE(loadBack(FIF_TARGA, dir.file("real/dangling.tga")));
}

// A pipe in the test's own folder, not a device: should the special-file
// check fail, a rename would replace this FIFO rather than /dev/null.
TEST_F(SafeSave, SpecialTargetIsWrittenNotReplaced) {
  ASSERT_EQ(mkfifo(dir.file("pipe.tga").c_str(), 0600), 0);
  std::string received;
  std::atomic<bool> read{false};
  std::thread reader([&] {
    received = readFile(dir.file("pipe.tga"));
    read = true;
  });
  const RunResult run = runImbrix({"-fpng", "-ctga", "icon.png", "pipe.tga"}, dir.path());
  // Meets the reader should the run never have opened the pipe.
  while (!read) {
    const int writer = open(dir.file("pipe.tga").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) close(writer);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  reader.join();
  EXPECT_EQ(run.exitCode, 0) << run.out;
  struct stat info {};
  ASSERT_EQ(lstat(dir.file("pipe.tga").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_GT(received.size(), 18u);  // a TARGA header and pixels came through
}

TEST_F(SafeSave, DirectoryInTheWayFailsToSave) {
  ASSERT_EQ(mkdir(dir.file("taken").c_str(), 0755), 0);
  const RunResult run = runImbrix({"-fpng", "-ctga", "icon.png", "taken"}, dir.path());
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out.substr(run.out.rfind("Error: ")), "Error: Failed to save taken\n");
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"big.png", "icon.png", "old", "taken"}));
}

// -i puts the new file on the disk before it takes the old one's place, and
// the folder after; -a of a TIFF puts the new page on the disk before the link
// that makes it part of the file, and the link after; other operations leave
// that to the system.
TEST_F(SafeSave, InPlaceRewritesAreSyncedBeforeAndAfterTheyTakeEffect) {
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
