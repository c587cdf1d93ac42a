#include "cli/batch/eager_binding.h"

#include <unistd.h>

#include <cstdlib>

namespace imbrix {

namespace {

constexpr const char kBindNow[] = "LD_BIND_NOW";

}  // namespace

// The libraries bind their functions lazily, on first call. A job's process
// would bind the ones it calls anew, each time, and write the results into
// pages it shares with the batch, which copies them: about a fifth of a
// small job's time. Bound once in the batch's own process, they are
// inherited by every job. Nothing but the dynamic linker reads the variable,
// and the jobs start no program, so clearing it leaves nothing behind.
void bindSymbolsEagerly(char** argv) {
  const char* bound = std::getenv(kBindNow);
  if (bound != nullptr && bound[0] != '\0') {
    unsetenv(kBindNow);
    return;
  }
  if (setenv(kBindNow, "1", 1) != 0) return;
  execv("/proc/self/exe", argv);
  unsetenv(kBindNow);  // no exec: the batch runs as it is
}

}  // namespace imbrix
