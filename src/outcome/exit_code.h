#pragma once

namespace imbrix {

// How a run ended; the exit code is the only outcome a calling script sees.
enum ExitCode : int {
  kExitSuccess = 0,
  kExitUsage = 1,   // malformed command line, or a request for help
  kExitFailed = 2,  // an operation failed
};

}  // namespace imbrix
