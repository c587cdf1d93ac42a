#include "cli/batch/batch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cli/batch/eager_binding.h"
#include "cli/batch/job_line.h"
#include "cli/batch/job_record.h"
#include "cli/batch/stop_signals.h"
#include "cli/dispatch.h"
#include "cli/sanitizers.h"
#include "image/files/written_files.h"
#include "image/usable_cores.h"
#include "outcome/error_line.h"
#include "outcome/exit_code.h"

namespace imbrix {

namespace {

struct Job {
  int lineNumber = 0;
  std::vector<std::string> arguments;
};

struct Outcome {
  int exitCode = 0;
  std::string output;
  std::vector<std::string> files;
};

struct BatchOptions {
  int parallel = 0;            // 0: one job per core this process may use
  const char* file = nullptr;  // nullptr or "-": standard input
};

// The digits after "-j", nothing else; values past a million are taken as a
// million, far more than any machine runs at once.
bool parseJobCount(const char* digits, int& count) {
  constexpr long kMost = 1000000;
  if (*digits == '\0') return false;
  long value = 0;
  for (const char* c = digits; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return false;
    value = value * 10 + (*c - '0');
    if (value > kMost) value = kMost;
  }
  if (value < 1) return false;
  count = static_cast<int>(value);
  return true;
}

// A -j anywhere after -b: where it stands decides what a second name is.
bool anyJobCountOption(int argc, char** argv) {
  for (int i = 2; i < argc; ++i) {
    if (std::strncmp(argv[i], "-j", 2) == 0) return true;
  }
  return false;
}

std::optional<BatchOptions> parseOptions(int argc, char** argv) {
  BatchOptions options;
  int next = 2;
  if (next < argc && std::strncmp(argv[next], "-j", 2) == 0) {
    if (!parseJobCount(argv[next] + 2, options.parallel)) {
      printErrorLine(stderr, "Invalid job count specified for -j");
      return std::nullopt;
    }
    ++next;
  }
  if (next < argc) options.file = argv[next++];
  if (next < argc) {
    printErrorLine(stderr, anyJobCountOption(argc, argv)
                               ? "Must specify at most one batch file, after -j"
                               : "Must specify at most one batch file");
    return std::nullopt;
  }
  return options;
}

bool readAll(int fd, std::string& text) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.append(buffer, static_cast<size_t>(got));
  }
}

std::optional<std::string> readBatchFile(const char* file) {
  const bool fromInput = file == nullptr || std::strcmp(file, "-") == 0;
  const int fd = fromInput ? STDIN_FILENO : open(file, O_RDONLY | O_CLOEXEC);
  std::string text;
  const bool read = fd >= 0 && readAll(fd, text);
  if (fd >= 0 && !fromInput) close(fd);
  if (!read) {
    printErrorLine(stderr, "Failed to read batch file ", fromInput ? "-" : file);
    return std::nullopt;
  }
  return text;
}

void reportLine(const char* before, int lineNumber, const char* after = "") {
  const std::string message = before + std::to_string(lineNumber) + after;
  printErrorLine(stderr, message.c_str());
}

// Every job of the file, or nothing when a line cannot be split; that line
// is reported before any job runs.
std::optional<std::vector<Job>> parseJobs(std::string_view text) {
  std::vector<Job> jobs;
  int lineNumber = 0;
  while (!text.empty()) {
    const std::string_view::size_type end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++lineNumber;
    if (line.find('\0') != std::string_view::npos) {
      reportLine("Line ", lineNumber, " holds a NUL byte");
      return std::nullopt;
    }
    JobLine split = splitJobLine(line);
    switch (split.problem) {
      case JobLine::Problem::UnclosedQuote:
        reportLine("Unclosed quote on line ", lineNumber);
        return std::nullopt;
      case JobLine::Problem::TrailingBackslash:
        reportLine("Backslash at the end of line ", lineNumber);
        return std::nullopt;
      case JobLine::Problem::None: break;
    }
    if (!split.arguments.empty()) jobs.push_back({lineNumber, std::move(split.arguments)});
  }
  return jobs;
}

void flushAndEnd(int exitCode, void*) {
  std::fflush(nullptr);
  _exit(exitCode);
}

// A job's process ends with its output flushed, once whatever exit handlers
// the job itself registered have run, but without the teardown of the 26
// shared libraries and the parent's static objects: that teardown changes
// no file, yet it writes to pages shared with the parent and so copies them,
// and took most of a small job's time. The sanitizers' own checks run at
// exit and are kept.
void skipLibraryTeardownAtExit() {
  if (!underAddressSanitizer()) on_exit(flushAndEnd, nullptr);
}

int exitCodeOf(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool sameTerminal(int first, int second) {
  struct stat one;
  struct stat other;
  return isatty(first) == 1 && isatty(second) == 1 && fstat(first, &one) == 0 &&
         fstat(second, &other) == 0 && one.st_rdev == other.st_rdev;
}

// What a batch shows on standard error: when that is a terminal, a line of
// jobs done, failures and pace while it runs, and one summary line at the
// end; elsewhere, such as a CI log, the summary line of a batch with a
// failure only.
class Progress {
 public:
  explicit Progress(size_t total)
      : total_(total),
        shown_(isatty(STDERR_FILENO) == 1),
        sharesTerminal_(sameTerminal(STDOUT_FILENO, STDERR_FILENO)) {}

  void update(size_t done, size_t failed) {
    if (!shown_) return;
    const Clock::time_point now = Clock::now();
    if (drawn_ && done < total_ && now - lastDrawn_ < std::chrono::milliseconds(100)) return;
    lastDrawn_ = now;
    drawn_ = true;
    const double seconds = secondsRunningAt(now);
    std::fprintf(stderr, "\r%zu/%zu jobs, %zu failed, %.1f jobs/s\033[K", done, total_, failed,
                 seconds > 0 ? static_cast<double>(done) / seconds : 0.0);
  }

  // Records written to the terminal the line is drawn on would go on from
  // the line's end: it is taken away first, and drawn anew below them by
  // the next update.
  void makeRoomForRecords() {
    if (sharesTerminal_) clear();
  }

  void clear() {
    if (drawn_) std::fputs("\r\033[K", stderr);
    drawn_ = false;
  }

  // Takes the line's place: how many jobs ran, how many failed and the first
  // lines of those, and the time the batch took.
  void summarise(size_t done, size_t failed, const std::vector<int>& firstFailedLines) {
    if (!shown_ && failed == 0) return;
    clear();
    std::string lines;
    for (const int line : firstFailedLines)
      lines += (lines.empty() ? "" : ", ") + std::to_string(line);
    if (failed > firstFailedLines.size()) {
      lines += " and " + std::to_string(failed - firstFailedLines.size()) + " more";
    }
    if (!lines.empty()) lines = (failed == 1 ? " (line " : " (lines ") + lines + ")";
    std::fprintf(stderr, "%zu %s, %zu failed%s, %.1f s\n", done, done == 1 ? "job" : "jobs", failed,
                 lines.c_str(), secondsRunningAt(Clock::now()));
  }

 private:
  using Clock = std::chrono::steady_clock;

  double secondsRunningAt(Clock::time_point now) const {
    return std::chrono::duration<double>(now - start_).count();
  }

  size_t total_;
  bool shown_;
  bool sharesTerminal_;
  bool drawn_ = false;
  Clock::time_point start_ = Clock::now();
  Clock::time_point lastDrawn_{};
};

// The names a job reported, each ended by a NUL byte; a name cut short by
// the job's end was never reported whole and is left out.
std::vector<std::string> reportedNames(std::string_view reported) {
  std::vector<std::string> names;
  for (std::string_view::size_type end; (end = reported.find('\0')) != std::string_view::npos;) {
    names.emplace_back(reported.substr(0, end));
    reported.remove_prefix(end + 1);
  }
  return names;
}

// Runs the jobs in processes of their own and prints their records in the
// order of the lines, whatever order they end in.
class JobRunner {
 public:
  JobRunner(const std::vector<Job>& jobs, const char* programName, size_t parallel)
      : jobs_(jobs),
        programName_(programName),
        parallel_(parallel),
        outcomes_(jobs.size()),
        progress_(jobs.size()) {
    for (size_t slot = parallel; slot-- > 0;) freeSlots_.push_back(slot);
  }

  // The batch's exit code. A stop lets the jobs running end, prints their
  // records with those of every job before them, and ends the process as
  // the signal ends it.
  int run() {
    catchStopSignals(parallel_);
    while (printed_ < jobs_.size()) {
      if (stopSignal() == 0 && !startWhatFits()) {
        progress_.summarise(done_, failed_, firstFailedLines_);
        return kExitUsage;
      }
      if (running_.empty()) break;  // stopped, and every job started is out
      collect();
      printFinished();
      progress_.update(done_, failed_);
    }
    progress_.summarise(done_, failed_, firstFailedLines_);
    if (stopSignal() != 0) endAsSignalEnds(stopSignal());
    return failed_ == 0 ? kExitSuccess : kExitFailed;
  }

 private:
  static constexpr size_t kFailedLinesShown = 5;

  // One of a job's pipes, and what has come through it so far.
  struct Stream {
    int fd;
    std::string text;
  };

  struct Running {
    size_t index;
    pid_t pid;
    size_t slot;    // where the stop signals' handler finds it
    Stream output;  // what the job prints
    Stream files;   // the names of the files it writes (written_files.h)
    bool ended() const { return output.fd < 0 && files.fd < 0; }
  };

  // False when no job can be started and none is running to make room; a
  // stop starts none.
  bool startWhatFits() {
    while (running_.size() < parallel_ && started_ < jobs_.size()) {
      if (!start(started_)) {
        if (!running_.empty() || stopSignal() != 0) return true;
        progress_.clear();
        reportLine("Failed to start the job on line ", jobs_[started_].lineNumber);
        return false;
      }
      ++started_;
    }
    return true;
  }

  bool start(size_t index) {
    int out[2];
    int files[2];
    if (pipe(out) != 0) return false;
    if (pipe2(files, O_CLOEXEC) != 0) {
      closeBoth(out);
      return false;
    }
    // What is buffered here would otherwise be written a second time by the job.
    std::fflush(stdout);
    std::fflush(stderr);
    const StopSignalsHeld held;
    const pid_t pid = stopSignal() == 0 ? fork() : -1;
    if (pid < 0) {
      closeBoth(out);
      closeBoth(files);
      return false;
    }
    if (pid == 0) {
      restoreStopSignalsInJob();
      close(out[0]);
      close(files[0]);
      runJob(jobs_[index], out[1], files[1]);
    }
    close(out[1]);
    close(files[1]);
    const size_t slot = freeSlots_.back();
    freeSlots_.pop_back();
    noteRunningJob(slot, pid);
    running_.push_back({index, pid, slot, {out[0], {}}, {files[0], {}}});
    return true;
  }

  static void closeBoth(const int (&ends)[2]) {
    close(ends[0]);
    close(ends[1]);
  }

  // In the job's process: what a separate run with the same arguments does
  // once the library is up, with standard output going to the batch.
  [[noreturn]] void runJob(const Job& job, int outFd, int filesFd) {
    skipLibraryTeardownAtExit();
    limitToOneCore();
    for (const Running& other : running_) {
      close(other.output.fd);
      close(other.files.fd);
    }
    dup2(outFd, STDOUT_FILENO);
    close(outFd);
    reportWrittenFilesTo(filesFd);
    std::vector<char*> argv{const_cast<char*>(programName_)};
    for (const std::string& argument : job.arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const int argc = static_cast<int>(argv.size() - 1);
    if (isBatchCommandLine(argc, argv.data())) std::exit(runBatch(argc, argv.data()));
    const Command command = checkedCommand(argc, argv.data());
    guardProcess(command);
    runOnStartedLibrary(command);
    std::exit(kExitSuccess);
  }

  // Waits for output, names or the end of a running job, and takes in what
  // came. Both pipes are read as they fill: a job that writes thousands of
  // files would otherwise wait for room in one while the batch waits on the
  // other.
  void collect() {
    std::vector<pollfd> fds;
    std::vector<Stream*> streams;
    for (Running& job : running_) {
      for (Stream* stream : {&job.output, &job.files}) {
        if (stream->fd < 0) continue;
        fds.push_back({stream->fd, POLLIN, 0});
        streams.push_back(stream);
      }
    }
    if (poll(fds.data(), fds.size(), -1) < 0) return;  // EINTR: the loop comes back
    for (size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].revents != 0) takeIn(*streams[i]);
    }
    for (size_t i = running_.size(); i-- > 0;) {
      if (!running_[i].ended()) continue;
      finish(running_[i]);
      running_.erase(running_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }

  static void takeIn(Stream& stream) {
    char buffer[4096];
    const ssize_t got = read(stream.fd, buffer, sizeof buffer);
    if (got > 0) {
      stream.text.append(buffer, static_cast<size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      close(stream.fd);
      stream.fd = -1;
    }
  }

  void finish(Running& job) {
    noteRunningJob(job.slot, 0);
    freeSlots_.push_back(job.slot);
    int status = 0;
    while (waitpid(job.pid, &status, 0) < 0 && errno == EINTR) {
    }
    const int exitCode = exitCodeOf(status);
    if (exitCode != 0) ++failed_;
    outcomes_[job.index] =
        Outcome{exitCode, std::move(job.output.text), reportedNames(job.files.text)};
    ++done_;
  }

  void printFinished() {
    if (printed_ < jobs_.size() && outcomes_[printed_]) progress_.makeRoomForRecords();
    while (printed_ < jobs_.size() && outcomes_[printed_]) {
      const Job& job = jobs_[printed_];
      const Outcome& outcome = *outcomes_[printed_];
      const std::string record =
          jobRecord(job.lineNumber, job.arguments, outcome.exitCode, outcome.output, outcome.files);
      std::fwrite(record.data(), 1, record.size(), stdout);
      if (outcome.exitCode != 0 && firstFailedLines_.size() < kFailedLinesShown) {
        firstFailedLines_.push_back(job.lineNumber);
      }
      outcomes_[printed_].reset();
      ++printed_;
    }
  }

  const std::vector<Job>& jobs_;
  const char* programName_;
  size_t parallel_;
  std::vector<std::optional<Outcome>> outcomes_;
  std::vector<Running> running_;
  std::vector<size_t> freeSlots_;
  Progress progress_;
  size_t started_ = 0;
  size_t done_ = 0;
  size_t printed_ = 0;
  size_t failed_ = 0;
  std::vector<int> firstFailedLines_;  // in line order, as the records go out
};

// Each running job holds two descriptors here; leave room for the rest.
size_t parallelJobs(const BatchOptions& options, size_t jobCount) {
  size_t parallel = options.parallel > 0 ? static_cast<size_t>(options.parallel) : size_t{usableCores()};
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
    const size_t room = files.rlim_cur > 18 ? static_cast<size_t>(files.rlim_cur - 16) / 2 : 1;
    if (parallel > room) parallel = room;
  }
  if (parallel > jobCount) parallel = jobCount;
  return parallel > 0 ? parallel : 1;
}

}  // namespace

bool isBatchCommandLine(int argc, char** argv) {
  return argc >= 2 && std::strcmp(argv[1], "-b") == 0;
}

int runBatch(int argc, char** argv) {
  bindSymbolsEagerly(argv);
  const std::optional<BatchOptions> options = parseOptions(argc, argv);
  if (!options) return kExitUsage;
  const std::optional<std::string> text = readBatchFile(options->file);
  if (!text) return kExitUsage;
  const std::optional<std::vector<Job>> jobs = parseJobs(*text);
  if (!jobs) return kExitUsage;
  if (!jobs->empty()) startLibrary();
  JobRunner runner(*jobs, argv[0], parallelJobs(*options, jobs->size()));
  return runner.run();
}

}  // namespace imbrix
