// Writes as users run the tool: as another user in folders they may or may
// not write. Wherever a direct write (cp) works, every operation works, and a
// file keeps its owner.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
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

}  // namespace
}  // namespace imbrix::test
