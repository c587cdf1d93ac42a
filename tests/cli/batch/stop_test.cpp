// A batch stopped by a supervisor, a build tool or a closed terminal: its
// jobs stop with it, every job that ended has its record, and nothing is
// written once it has gone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/batch_records.h"
#include "support/images.h"
#include "support/temp_dir.h"

namespace imbrix::test {
namespace {

struct StoppedBatch {
  int status = 0;  // as waitpid gives it
  std::string out;
  std::string err;
};

// Reads `fd` until it ends, or only until its first line when `firstLine`;
// false when that takes more than a minute.
bool readFrom(int fd, std::string& text, bool firstLine) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!firstLine || text.find('\n') == std::string::npos) {
    pollfd wanted{fd, POLLIN, 0};
    if (poll(&wanted, 1, 1000) < 0 || std::chrono::steady_clock::now() > deadline) return false;
    if (wanted.revents == 0) continue;
    char buffer[4096];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) return !firstLine;
    text.append(buffer, static_cast<size_t>(got));
  }
  return true;
}

// Runs `imbrix -b -j4 jobs` in `dir`, in a process group of its own, and
// sends it `signal` once its first record is out: to the batch alone, or to
// its whole group as a terminal's Ctrl-C does.
StoppedBatch stopAfterFirstRecord(const TempDir& dir, int signal, bool toGroup) {
  int out[2];
  int err[2];
  if (pipe(out) != 0 || pipe(err) != 0) std::abort();
  const pid_t batch = fork();
  if (batch == 0) {
    setpgid(0, 0);
    const int nothing = open("/dev/null", O_RDONLY);
    dup2(nothing, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    const rlimit noCore{0, 0};  // a SIGQUIT leaves no core file among the outputs
    setrlimit(RLIMIT_CORE, &noCore);
    if (chdir(dir.path().c_str()) != 0) _exit(127);
    alarm(120);
    execl(IMBRIX_BINARY, IMBRIX_BINARY, "-b", "-j4", "jobs", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  StoppedBatch stopped;
  const bool recordCame = readFrom(out[0], stopped.out, true);
  EXPECT_TRUE(recordCame) << "no record within a minute";
  kill(toGroup ? -batch : batch, signal);
  readFrom(out[0], stopped.out, false);
  readFrom(err[0], stopped.err, false);
  close(out[0]);
  close(err[0]);
  waitpid(batch, &stopped.status, 0);
  return stopped;
}

// The processes whose working folder is `dir`: every job of a batch started
// there.
int processesWorkingIn(const TempDir& dir) {
  const std::filesystem::path folder = std::filesystem::canonical(dir.path());
  int found = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::error_code error;
    const std::filesystem::path cwd = std::filesystem::read_symlink(entry.path() / "cwd", error);
    if (!error && cwd == folder) ++found;
  }
  return found;
}

// Every file of the folder, by name.
std::map<std::string, std::string> contents(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const std::string& name : dir.entries()) files[name] = readFile(dir.file(name));
  return files;
}

const char kUsersFile[] = "the user's file";

// A quick job first, whose record comes while the slow ones run, each of
// those over a file of the user's, so that a stop can come in the middle of
// a replacement.
void prepareBatch(const TempDir& dir, const TempDir& inputs, int slowJobs) {
  for (const char* name : {"small.png", "big.tga"}) {
    std::filesystem::copy_file(inputs.file(name), dir.file(name));
  }
  std::string jobs = "-fpng -ctga small.png out1.tga\n";
  for (int line = 2; line <= slowJobs + 1; ++line) {
    const std::string name = "out" + std::to_string(line) + ".png";
    writeFile(dir.file(name), kUsersFile);
    jobs += "-ftga -cpng big.tga " + name + "\n";
  }
  writeFile(dir.file("jobs"), jobs);
}

TEST(BatchStop, JobsEndWithTheBatchTheirRecordsOutAndNothingWrittenAfter) {
  struct Case {
    int signal;
    bool toGroup;
  };
  const Case cases[] = {
      {SIGTERM, false}, {SIGHUP, false}, {SIGINT, false}, {SIGQUIT, false}, {SIGINT, true},
  };
  constexpr int kSlowJobs = 24;
  TempDir inputs;
  saveFixture(FIF_PNG, makePatternImage(4, 4, 24).get(), inputs.file("small.png"));
  saveFixture(FIF_TARGA, noiseImage(2048, 32).get(), inputs.file("big.tga"));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.toGroup ? " to the group" : ""));
    TempDir dir;
    prepareBatch(dir, inputs, kSlowJobs);
    const std::set<std::string> before = dir.entries();

    const StoppedBatch stopped = stopAfterFirstRecord(dir, c.signal, c.toGroup);
    EXPECT_EQ(processesWorkingIn(dir), 0) << "jobs left running";
    const std::map<std::string, std::string> atTheEnd = contents(dir);
    ASSERT_TRUE(WIFSIGNALED(stopped.status)) << "exit status " << WEXITSTATUS(stopped.status);
    EXPECT_EQ(WTERMSIG(stopped.status), c.signal);

    // The records of every job started, in line order: the quick one done,
    // the slow ones stopped by the signal in the middle (one that finished
    // first, on a fast machine, with its file), each as a job ended by a
    // signal is recorded.
    const std::vector<BatchRecord> records = parseBatchOutput(stopped.out);
    ASSERT_GE(records.size(), 4u) << stopped.out;
    EXPECT_LT(records.size(), static_cast<size_t>(kSlowJobs));
    EXPECT_EQ(records[0].exitCode, 0);
    EXPECT_EQ(records[0].files, std::vector<std::string>{"out1.tga"});
    std::set<std::string> finished{"out1.tga"};
    int stoppedJobs = 0;
    for (size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(records[i].line, static_cast<int>(i + 1));
      if (i == 0) continue;
      const std::string name = "out" + std::to_string(i + 1) + ".png";
      if (records[i].exitCode == 0) {
        EXPECT_EQ(records[i].files, std::vector<std::string>{name});
        finished.insert(name);
      } else {
        EXPECT_EQ(records[i].exitCode, 128 + c.signal) << name;
        ++stoppedJobs;
      }
    }
    EXPECT_GE(stoppedJobs, 1);
    ASSERT_FALSE(stopped.err.empty());
    EXPECT_EQ(withoutTime(stopped.err.substr(0, stopped.err.size() - 1)),
              expectedSummary(records));

    // No temporary file, and the user's files of the jobs stopped or never
    // started as they were.
    std::set<std::string> expected = before;
    expected.insert("out1.tga");
    EXPECT_EQ(dir.entries(), expected);
    for (int line = 2; line <= kSlowJobs + 1; ++line) {
      const std::string name = "out" + std::to_string(line) + ".png";
      if (finished.count(name) == 0) {
        EXPECT_EQ(atTheEnd.at(name), kUsersFile) << name;
      }
    }
    // Nothing changes once the batch has gone: any job it left would go on
    // writing, so they are waited for before the folder is looked at again.
    for (int wait = 0; wait < 600 && processesWorkingIn(dir) > 0; ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(contents(dir), atTheEnd);
  }
}

}  // namespace
}  // namespace imbrix::test
