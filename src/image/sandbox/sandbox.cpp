#include "image/sandbox/sandbox.h"

#include <dirent.h>
#include <poll.h>
#include <sys/resource.h>

#include <cstddef>
#include <cstdlib>
#include <optional>
#include <utility>

#include "image/sandbox/landlock_rules.h"
#include "image/sandbox/syscall_filter.h"

namespace imbrix {

// What the confined process may still do, all of it:
// - read and write through the descriptors it opened before (its inputs, a
//   file it grows or rewrites in place, the standard streams, a batch's
//   pipes), and look at any name (stat, readlink), as the saves do;
// - open for writing, without emptying it, a file that exists where Landlock
//   lets it write, when its outputs include pipes or devices: those, which
//   are opened only as they are written, and the files of the folders below;
//   without Landlock, no file that exists (pipes and devices are opened
//   before);
// - make new files in the folders its outputs go to and beneath them, unnamed
//   (O_TMPFILE) or under a name that does not exist yet, write and read them
//   back, and link, rename and remove files there: which names it gives and
//   replaces there, the kernel cannot tell, so a taken-over decoder could
//   replace or remove other files in those folders, and nowhere else;
// - set the mode and the owner of those new files, and open those folders;
// - allocate memory, start threads, and signal itself.
// Everything else a crafted file might make the library try, it may not: open
// any other file by name, make a file elsewhere or link one in from
// elsewhere, run a program, start a process, make a socket or connect one,
// trace or reach into another process, signal one, change a file's mode,
// owner, times or attributes by name or those of an input, make folders,
// links or devices, or type into its terminal. A call it may never make ends
// the run as a crash does (fault_guard.h); an open by name, which the C
// library may try and do without, fails with EACCES, as Landlock's refusals
// do. Without Landlock (kernels before 5.13, or where it is off), the names
// the process may still link, rename and remove are not confined to the
// output folders, and new files not to them either; the rest holds.
//
// Whatever the run needs from /proc or /sys (the machine's memory, a kernel
// setting) is read before, as the front end sets the process up
// (cli/process_settings.h). The C library's own looks there once confined,
// such as the count of cores online, fail, and it falls back on what the
// process may still ask (sched_getaffinity); threads start as usual.

namespace {

struct Plan {
  std::vector<std::string> outputFolders;
  std::vector<std::string> pipes;
};

std::optional<Plan> planned;

// The descriptors the process holds as it is confined, as /proc lists them.
std::vector<int> listedDescriptors() {
  std::vector<int> descriptors;
  DIR* folder = opendir("/proc/self/fd");
  if (folder == nullptr) return descriptors;
  const int own = dirfd(folder);
  while (const dirent* entry = readdir(folder)) {
    if (entry->d_name[0] == '.') continue;
    const int descriptor = std::atoi(entry->d_name);
    if (descriptor != own) descriptors.push_back(descriptor);
  }
  closedir(folder);
  return descriptors;
}

// Where the process may hold no more than the usual 1024 descriptors, one
// poll of every number says which are open (the closed ones come back
// POLLNVAL) in about half the time of the list in /proc; past a few thousand
// the list costs less.
constexpr rlim_t kPolledDescriptors = 1024;

std::vector<int> openDescriptors() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur > kPolledDescriptors) {
    return listedDescriptors();
  }
  std::vector<pollfd> numbers(limit.rlim_cur);
  for (std::size_t number = 0; number < numbers.size(); ++number) {
    numbers[number] = {static_cast<int>(number), 0, 0};
  }
  if (poll(numbers.data(), numbers.size(), 0) < 0) return listedDescriptors();
  std::vector<int> descriptors;
  for (const pollfd& number : numbers) {
    if ((number.revents & POLLNVAL) == 0) descriptors.push_back(number.fd);
  }
  return descriptors;
}

}  // namespace

void planSandbox(std::vector<std::string> outputFolders, std::vector<std::string> pipes) {
  planned = Plan{std::move(outputFolders), std::move(pipes)};
}

bool sandboxGrantsSingleFiles() { return fileSystemRulesOffered(); }

void enterSandbox() {
  if (!planned) return;
  const Plan plan = std::move(*planned);
  planned.reset();
  const std::vector<int> openBefore = openDescriptors();
  const bool restricted = restrictFileSystem(plan.outputFolders, plan.pipes);
  // Only Landlock can say which files that exist may be opened: without it,
  // or without a pipe to open, none is.
  const bool opensPipes = restricted && !plan.pipes.empty();
  filterSystemCalls(openBefore, opensPipes ? ExistingFiles::OpenedToWrite : ExistingFiles::Closed);
}

}  // namespace imbrix
