#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace imbrix::test {

struct RunResult {
  int exitCode = -1;  // the exit status, or 128 + the signal that ended the process
  std::string out;
  std::string err;
  long peakKilobytes = 0;  // the child's peak resident memory
};

struct RunLimits {
  long fileSizeBytes = -1;  // RLIMIT_FSIZE, with SIGXFSZ ignored so that writes fail with EFBIG
  unsigned seconds = 120;   // then the child is killed: a hang fails the test, it never stalls it
  long addressSpaceBytes = -1;  // RLIMIT_AS
};

// Runs any program, given as its full argument list, inside `directory`, with
// standard input closed, and collects both output streams.
// `whileRunning`, when given, is called with the child's process id as soon
// as it has started, before its output is collected.
RunResult runProgram(const std::vector<std::string>& argv, const std::string& directory = ".",
                     const RunLimits& limits = {},
                     const std::function<void(pid_t)>& whileRunning = nullptr);

// Runs the built binary with `arguments` (argv[1] onwards) the same way.
RunResult runImbrix(const std::vector<std::string>& arguments, const std::string& directory = ".",
                    const RunLimits& limits = {},
                    const std::function<void(pid_t)>& whileRunning = nullptr);

// Runs a fixture maker or an oracle (ImageMagick, Python) as runProgram
// does; a failure fails the test. Its standard output.
std::string runChecked(const std::vector<std::string>& argv, const std::string& directory);

}  // namespace imbrix::test
