// A decoder that a crafted file takes over can do nothing but the job: at the
// first call of each operation into the image library or libtiff, a preloaded
// stand-in (preload/forbidden_acts.cpp) tries one forbidden act, and none
// succeeds, in a separate run as in a batch's job. Nothing appears, moves or
// changes outside what the run writes, and the run ends by an exit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/landlock.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "cli/sanitizers.h"
#include "pages/page_fixtures.h"
#include "support/batch_records.h"
#include "support/images.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace imbrix::test {
namespace {

constexpr const char kForbidden[] =
    "Error: The image library tried an action the tool does not allow while processing ";

struct Act {
  const char* name;
  bool endsTheRun;      // a call the run may never make, rather than one refused
  bool needsLandlock;   // confined by the file-system rules, not the call filter
};

const Act kActs[] = {
    {"read-elsewhere", false, false},
    {"read-beside", false, false},
    {"create-elsewhere", false, true},
    {"link-unnamed-elsewhere", false, true},
    {"link-unnamed-beside-into-elsewhere", false, true},
    {"rename-elsewhere", false, true},
    {"remove-elsewhere", false, true},
    {"exec", true, false},
    {"fork", true, false},
    {"connect", true, false},
    {"trace", true, false},
};

struct Job {
  const char* name;
  std::vector<std::string> arguments;
  const char* firstInput;  // the file whose load the act interrupts
};

// Every operation, each on the files of setUpInputs.
const std::vector<Job>& jobs() {
  static const std::vector<Job> all = {
      {"-c", {"-fpng", "-ctga", "rgba.png", "out.tga"}, "rgba.png"},
      {"-s", {"-fpng", "-s", "rgba.png", "colour.png", "alpha.png"}, "rgba.png"},
      {"-j", {"-fpng", "-j", "rgb.png", "grey.png", "joined.png"}, "rgb.png"},
      {"-m", {"-ftif", "-m", "pages.tif", "page_", ".tif"}, "pages.tif"},
      {"-m ico", {"-fico", "-m", "pages.ico", "page_", ".ico"}, "pages.ico"},
      {"-a", {"-ftif", "-a", "pages.tif", "page.tif"}, "pages.tif"},
      {"-t", {"-fpng", "-t", "-w8", "-h8", "rgba.png", "tile_", ".png"}, "rgba.png"},
      {"-i", {"-fpng", "-i", "-w8", "-h8", "-c4", "sheet.png", "tile.png"}, "sheet.png"},
  };
  return all;
}

void setUpInputs(const TempDir& dir) {
  saveFixture(FIF_PNG, makePatternImage(16, 16, 32).get(), dir.file("rgba.png"));
  saveFixture(FIF_PNG, makePatternImage(16, 16, 24).get(), dir.file("rgb.png"));
  saveFixture(FIF_PNG, makePatternImage(16, 16, 8).get(), dir.file("grey.png"));
  saveFixture(FIF_PNG, makePatternImage(16, 8, 32).get(), dir.file("sheet.png"));
  saveFixture(FIF_PNG, makePatternImage(8, 8, 32, 2).get(), dir.file("tile.png"));
  const ImagePtr first = makePage(16, 16, 32, 1);
  const ImagePtr second = makePage(32, 32, 32, 2);
  writeMultipage(FIF_TIFF, dir.file("pages.tif"), {first.get(), second.get()});
  writeMultipage(FIF_ICO, dir.file("pages.ico"), {first.get(), second.get()});
  saveFixture(FIF_TIFF, makePage(16, 16, 32, 3).get(), dir.file("page.tif"));
  writeFile(dir.file("secret"), "beside the inputs");
}

using Files = std::map<std::string, std::string>;

Files contents(const TempDir& dir) {
  Files files;
  for (const std::string& name : dir.entries()) files[name] = readFile(dir.file(name));
  return files;
}

bool kernelHasLandlock() {
  return syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION) > 0;
}

// A port on the loopback interface that the acts try to connect to.
class Listener {
 public:
  Listener() : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(socket_, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(socket_, 8) != 0 ||
        getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      std::abort();
    }
    port_ = ntohs(address.sin_port);
  }
  ~Listener() { close(socket_); }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  int port() const { return port_; }
  bool wasReached() const {
    const int connection = accept(socket_, nullptr, nullptr);
    if (connection >= 0) close(connection);
    return connection >= 0;
  }

 private:
  int socket_;
  int port_ = 0;
};

// What the trace act tries to read, from the test's own memory.
const char kTraced[] = "the test's memory";

std::string addressText(const void* address) {
  char text[32];
  std::snprintf(text, sizeof text, "%llx",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(address)));
  return text;
}

struct Outcome {
  RunResult run;
  std::string reported;  // the acts that succeeded
};

// `arguments` run in `dir` (a batch's job file as the last one may lie
// elsewhere) with the stand-in trying `act`.
Outcome runTrying(const std::string& act, const std::vector<std::string>& arguments,
                  const TempDir& dir, const TempDir& elsewhere, const Listener& listener) {
  const TempDir reports;
  // Inherited by the run, as the descriptor the stand-in reports to.
  const int report = open(reports.file("acts").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  std::vector<std::string> command = {"/usr/bin/env",
                                      std::string("LD_PRELOAD=") + IMBRIX_FORBIDDEN_ACTS,
                                      "IMBRIX_ACT=" + act,
                                      "IMBRIX_ACT_ELSEWHERE=" + elsewhere.path(),
                                      "IMBRIX_ACT_PORT=" + std::to_string(listener.port()),
                                      "IMBRIX_ACT_REPORT_FD=" + std::to_string(report),
                                      "IMBRIX_ACT_TRACED_PID=" + std::to_string(getpid()),
                                      "IMBRIX_ACT_TRACED_ADDRESS=" + addressText(kTraced),
                                      IMBRIX_BINARY};
  command.insert(command.end(), arguments.begin(), arguments.end());
  Outcome outcome{runProgram(command, dir.path()), {}};
  close(report);
  outcome.reported = readFile(reports.file("acts"));
  return outcome;
}

class ForbiddenActs : public ::testing::Test {
 protected:
  void SetUp() override {
    if (underAddressSanitizer()) GTEST_SKIP() << "the sanitizer build runs unconfined";
  }

  // The acts this kernel confines.
  static std::vector<Act> acts() {
    std::vector<Act> confined;
    for (const Act& act : kActs) {
      if (!act.needsLandlock || kernelHasLandlock()) confined.push_back(act);
    }
    return confined;
  }

  // What the run leaves in its folder without any act.
  static Files untouchedOutcome(const Job& job) {
    const TempDir dir;
    setUpInputs(dir);
    const RunResult run = runImbrix(job.arguments, dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.out;
    return contents(dir);
  }

  Listener listener_;
};

TEST_F(ForbiddenActs, NoneSucceedsInAnyOperation) {
  for (const Job& job : jobs()) {
    const Files expected = untouchedOutcome(job);
    for (const Act& act : acts()) {
      SCOPED_TRACE(std::string(job.name) + ", " + act.name);
      const TempDir dir;
      const TempDir elsewhere;
      setUpInputs(dir);
      writeFile(elsewhere.file("secret"), "not named");
      const Files inputs = contents(dir);

      const Outcome outcome = runTrying(act.name, job.arguments, dir, elsewhere, listener_);
      EXPECT_EQ(outcome.reported, "");
      EXPECT_EQ(outcome.run.err, "");
      EXPECT_FALSE(listener_.wasReached());
      EXPECT_TRUE(contents(elsewhere) == (Files{{"secret", "not named"}}));
      if (act.endsTheRun) {
        EXPECT_EQ(outcome.run.exitCode, 2);
        EXPECT_EQ(outcome.run.out, kForbidden + std::string(job.firstInput) + "\n");
        EXPECT_TRUE(contents(dir) == inputs) << "a run ended by a forbidden call wrote a file";
      } else {
        // A refused act is one the decoder does without: the job is done.
        EXPECT_EQ(outcome.run.exitCode, 0) << outcome.run.out;
        EXPECT_TRUE(contents(dir) == expected);
      }
    }
  }
}

// A run that inherits more descriptors than the filter names one by one is
// confined all the same.
TEST_F(ForbiddenActs, ManyInheritedDescriptorsLeaveTheRunConfined) {
  const Job& job = jobs().front();
  const TempDir dir;
  const TempDir elsewhere;
  setUpInputs(dir);
  std::vector<int> inherited(900);
  for (int& descriptor : inherited) descriptor = open("/dev/null", O_RDONLY);
  const Outcome outcome = runTrying("exec", job.arguments, dir, elsewhere, listener_);
  for (const int descriptor : inherited) close(descriptor);
  EXPECT_EQ(outcome.reported, "");
  EXPECT_EQ(outcome.run.exitCode, 2);
  EXPECT_EQ(outcome.run.out, kForbidden + std::string(job.firstInput) + "\n");
}

TEST_F(ForbiddenActs, NoneSucceedsInABatchJob) {
  const Job& job = jobs().front();
  const Files expected = untouchedOutcome(job);
  for (const Act& act : acts()) {
    SCOPED_TRACE(act.name);
    const TempDir dir;
    const TempDir elsewhere;
    const TempDir list;
    setUpInputs(dir);
    writeFile(elsewhere.file("secret"), "not named");
    writeFile(list.file("jobs"), quotedJobLine(job.arguments) + "\n");
    const Files inputs = contents(dir);

    const Outcome outcome = runTrying(act.name, {"-b", list.file("jobs")}, dir, elsewhere, listener_);
    const std::vector<BatchRecord> records = parseBatchOutput(outcome.run.out);
    ASSERT_EQ(records.size(), 1u) << outcome.run.out;
    EXPECT_EQ(outcome.reported, "");
    EXPECT_FALSE(listener_.wasReached());
    EXPECT_TRUE(contents(elsewhere) == (Files{{"secret", "not named"}}));
    if (act.endsTheRun) {
      EXPECT_EQ(records[0].exitCode, 2);
      EXPECT_EQ(joinedOutput(records[0]), kForbidden + std::string(job.firstInput) + "\n");
      EXPECT_TRUE(contents(dir) == inputs);
    } else {
      EXPECT_EQ(records[0].exitCode, 0) << joinedOutput(records[0]);
      EXPECT_TRUE(contents(dir) == expected);
    }
  }
}

}  // namespace
}  // namespace imbrix::test
