#include "support/run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <set>

#include "cli/sanitizers.h"
#include "support/batch_records.h"
#include "support/format_names.h"
#include "support/memcheck_runs.h"
#include "support/temp_dir.h"
#include "support/valgrind.h"

namespace imbrix::test {

namespace {

void drain(int stdoutPipe, int stderrPipe, std::string& out, std::string& err) {
  pollfd fds[2] = {{stdoutPipe, POLLIN, 0}, {stderrPipe, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int open = 2;
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      } else {
        sinks[i]->append(buffer, static_cast<size_t>(got));
      }
    }
  }
}

// Under IMBRIX_TEST_THROUGH_BATCH every run that a one-line batch can stand
// for goes through `imbrix -b`: a run with no arguments has no such line, one
// that is itself a batch would nest, and one whose process the test signals
// must be the run itself.
bool goesThroughBatch(const std::vector<std::string>& arguments,
                      const std::function<void(pid_t)>& whileRunning) {
  static const bool wanted = std::getenv("IMBRIX_TEST_THROUGH_BATCH") != nullptr;
  if (!wanted || whileRunning || arguments.empty() || arguments[0] == "-b") return false;
  for (const std::string& argument : arguments) {
    if (argument.find('\n') != std::string::npos) return false;
  }
  return true;
}

// The run as the one job of a batch, handed back as the run's own result;
// the batch file lies outside `directory`, so the files there are the job's.
RunResult runAsBatchJob(const std::vector<std::string>& arguments, const std::string& directory,
                        const RunLimits& limits) {
  char path[] = "/tmp/imbrix-job-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) std::abort();
  const std::string line = quotedJobLine(arguments) + "\n";
  if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) std::abort();
  close(fd);
  const RunResult batch = runProgram({IMBRIX_BINARY, "-b", "-j1", path}, directory, limits);
  unlink(path);

  const std::vector<BatchRecord> records = parseBatchOutput(batch.out);
  if (records.size() != 1) {
    ADD_FAILURE() << "a one-job batch printed " << records.size() << " records:\n" << batch.out;
    return batch;
  }
  const BatchRecord& record = records[0];
  EXPECT_EQ(record.line, 1);
  EXPECT_EQ(record.arguments, arguments);
  EXPECT_EQ(batch.exitCode, record.exitCode == 0 ? 0 : 2) << batch.out;
  RunResult result = batch;
  result.exitCode = record.exitCode;
  result.out = joinedOutput(record);
  result.err = withoutSummary(batch.err, records);
  return result;
}

// The format a run's -f option names, FIF_UNKNOWN when it names none.
FREE_IMAGE_FORMAT formatRead(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    for (const FormatName& name : kFormatNames) {
      if (argument == formatOption(name.format)) return name.format;
    }
  }
  return FIF_UNKNOWN;
}

// Whether the name ends in the extension of another of the five formats: a
// run's earlier output, named among its arguments, that it will overwrite.
bool namesAnotherFormat(const std::string& name, FREE_IMAGE_FORMAT format) {
  const std::string::size_type dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  std::string extension = name.substr(dot + 1);
  if (extension == "tiff") extension = "tif";
  for (const FormatName& known : kFormatNames) {
    if (extension == known.extension) return known.format != format;
  }
  return false;
}

constexpr off_t kLargestInputChecked = off_t{64} << 20;

// Under IMBRIX_MEMCHECK_INPUTS the files a test hands the tool go through
// the hostile set's runs under memcheck before the run itself, each the
// first time this process sees its bytes: so the reading tests' files, made
// by other software or laid out oddly, are checked as the kept hostile files
// are. With IMBRIX_MEMCHECK_HOSTILE every such file goes through every
// operation; without, each test's first file goes through one, a different
// one from file to file.
void memcheckNewInputs(const std::vector<std::string>& arguments, const std::string& directory) {
  static const bool wanted = std::getenv("IMBRIX_MEMCHECK_INPUTS") != nullptr &&
                             !underAddressSanitizer() && haveValgrind();
  if (!wanted) return;
  const FREE_IMAGE_FORMAT format = formatRead(arguments);
  if (format == FIF_UNKNOWN) return;
  static std::set<std::size_t> seen;
  static std::set<std::string> testsChecked;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string testName =
      test == nullptr ? "" : std::string(test->test_suite_name()) + "." + test->name();
  for (const std::string& argument : arguments) {
    if (!wholeHostileSetAsked() && testsChecked.count(testName) != 0) return;
    if (argument.empty() || argument[0] == '-' || namesAnotherFormat(argument, format)) continue;
    const std::string path = argument[0] == '/' ? argument : directory + "/" + argument;
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
    // A file as large as the tests of the largest images make (a terabyte,
    // mostly a hole) is not read into memory, nor run under valgrind.
    if (status.st_size > kLargestInputChecked) continue;
    const std::string bytes = readFile(path);
    const std::size_t key = std::hash<std::string>{}(bytes);
    if (!seen.insert(key).second) continue;
    testsChecked.insert(testName);
    std::vector<std::vector<std::string>> operations = operationsOn(format);
    if (!wholeHostileSetAsked()) operations = {operations.at(key % operations.size())};
    expectNoMemoryError({argument.c_str(), format, bytes}, operations);
  }
}

}  // namespace

RunResult runImbrix(const std::vector<std::string>& arguments, const std::string& directory,
                    const RunLimits& limits, const std::function<void(pid_t)>& whileRunning) {
  memcheckNewInputs(arguments, directory);
  if (goesThroughBatch(arguments, whileRunning)) return runAsBatchJob(arguments, directory, limits);
  std::vector<std::string> command{IMBRIX_BINARY};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return runProgram(command, directory, limits, whileRunning);
}

RunResult runProgram(const std::vector<std::string>& command, const std::string& directory,
                     const RunLimits& limits, const std::function<void(pid_t)>& whileRunning) {
  std::vector<std::string> copies(command);
  std::vector<char*> argv;
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);

  int outPipe[2];
  int errPipe[2];
  // Close-on-exec, so that a child started at the same time by another
  // thread holds no end of these.
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) std::abort();
  const pid_t child = fork();
  if (child == 0) {
    const int nothing = open("/dev/null", O_RDONLY);
    dup2(nothing, 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    close(outPipe[0]);
    close(errPipe[0]);
    if (chdir(directory.c_str()) != 0) _exit(127);
    alarm(limits.seconds);  // survives the exec; SIGALRM ends the child
    if (limits.fileSizeBytes >= 0) {
      signal(SIGXFSZ, SIG_IGN);
      const rlimit size{static_cast<rlim_t>(limits.fileSizeBytes),
                        static_cast<rlim_t>(limits.fileSizeBytes)};
      setrlimit(RLIMIT_FSIZE, &size);
    }
    if (limits.addressSpaceBytes >= 0) {
      const rlimit space{static_cast<rlim_t>(limits.addressSpaceBytes),
                         static_cast<rlim_t>(limits.addressSpaceBytes)};
      setrlimit(RLIMIT_AS, &space);
    }
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(outPipe[1]);
  close(errPipe[1]);
  if (whileRunning) whileRunning(child);
  RunResult result;
  drain(outPipe[0], errPipe[0], result.out, result.err);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  result.peakKilobytes = usage.ru_maxrss;
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::string runChecked(const std::vector<std::string>& argv, const std::string& directory) {
  const RunResult run = runProgram(argv, directory);
  EXPECT_EQ(run.exitCode, 0) << argv[0] << " " << argv.back() << ": " << run.out << run.err;
  return run.out;
}

}  // namespace imbrix::test
