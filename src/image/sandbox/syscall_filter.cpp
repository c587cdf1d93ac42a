#include "image/sandbox/syscall_filter.h"

#include <fcntl.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace imbrix {

namespace {

// The filter, released however its building ends.
class Filter {
 public:
  // A binary tree of the calls rather than a list: the calls with arguments
  // to look at are made often (openat, ioctl); the kernel lets those the
  // filter always allows pass without running it.
  Filter() : context_(seccomp_init(SCMP_ACT_ALLOW)) {
    if (context_ != nullptr) seccomp_attr_set(context_, SCMP_FLTATR_CTL_OPTIMIZE, 2);
  }
  ~Filter() { seccomp_release(context_); }
  Filter(const Filter&) = delete;
  Filter& operator=(const Filter&) = delete;

  explicit operator bool() const { return context_ != nullptr; }

  // Calls that are made on the machine but not by this one (the 32-bit
  // ones, a syscall the headers do not know) are left out silently.
  template <typename... Conditions>
  bool add(std::uint32_t action, const char* name, Conditions... conditions) {
    const int number = seccomp_syscall_resolve_name(name);
    if (number == __NR_SCMP_ERROR) return true;
    const scmp_arg_cmp comparisons[] = {conditions..., scmp_arg_cmp{}};
    return seccomp_rule_add_array(context_, action, number, sizeof...(Conditions),
                                  comparisons) == 0;
  }

  bool load() { return seccomp_load(context_) == 0; }

 private:
  scmp_filter_ctx context_;
};

constexpr std::uint32_t kEnd = SCMP_ACT_TRAP;  // the run ends, as after a crash
constexpr std::uint32_t kRefused = SCMP_ACT_ERRNO(EACCES);

// Calls the tool never makes once confined, and a taken-over decoder would:
// starting programs and processes, networking, tracing or reaching into other
// processes, changing files by name, and the kernel's doors around the rest
// (io_uring opens files past this filter).
constexpr const char* kEnding[] = {
    "execve", "execveat", "fork", "vfork", "uselib",
    "socket", "socketpair", "connect", "bind", "listen", "accept", "accept4", "sendto",
    "sendmsg", "sendmmsg", "recvmsg", "recvmmsg",
    "ptrace", "process_vm_readv", "process_vm_writev", "pidfd_open", "pidfd_getfd",
    "pidfd_send_signal", "kcmp", "tkill", "rt_sigqueueinfo", "rt_tgsigqueueinfo",
    "process_madvise", "migrate_pages", "move_pages",
    "mkdir", "mkdirat", "rmdir", "symlink", "symlinkat", "mknod", "mknodat", "chmod", "fchmodat",
    "fchmodat2", "chown", "lchown", "fchownat", "truncate", "utime", "utimes", "utimensat",
    "futimesat", "setxattr", "lsetxattr", "fsetxattr", "removexattr", "lremovexattr",
    "fremovexattr", "name_to_handle_at", "open_by_handle_at", "creat",
    "io_uring_setup", "io_uring_enter", "io_uring_register", "bpf", "perf_event_open",
    "userfaultfd", "fanotify_init", "mount", "umount2", "pivot_root", "chroot", "setns",
    "unshare", "move_mount", "fsopen", "fsmount", "fspick", "open_tree", "mount_setattr",
    "keyctl", "add_key", "request_key", "init_module", "finit_module", "delete_module",
    "kexec_load", "kexec_file_load", "reboot", "swapon", "swapoff", "acct", "quotactl",
    "quotactl_fd", "personality",
};

// A new thread is a clone that shares the process; any other clone is a new
// process. glibc falls back to clone where clone3, whose flags lie in memory
// the filter cannot read, is not there.
bool filterProcessCreation(Filter& filter) {
  return filter.add(kEnd, "clone", SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, 0)) &&
         filter.add(SCMP_ACT_ERRNO(ENOSYS), "clone3");
}

// A signal goes to this process only (raise, abort and the threads' own).
bool filterSignals(Filter& filter) {
  const auto self = static_cast<scmp_datum_t>(getpid());
  return filter.add(kEnd, "kill", SCMP_A0(SCMP_CMP_NE, self)) &&
         filter.add(kEnd, "tgkill", SCMP_A0(SCMP_CMP_NE, self));
}

// An open by name may make a new file, named (O_CREAT with O_EXCL) or unnamed
// (O_TMPFILE), or open a folder (O_DIRECTORY, which O_TMPFILE includes), and
// nothing else: no file that exists is opened once the run is confined. Where
// the new file may be is for Landlock to say. Refused with EACCES, as
// Landlock refuses: the C library itself may look for a file it can do
// without. openat2's flags lie in memory the filter cannot read.
bool filterOpens(Filter& filter) {
  const auto neither = [](scmp_datum_t first, scmp_datum_t second, unsigned argument) {
    return scmp_arg_cmp{argument, SCMP_CMP_MASKED_EQ, first | second, 0};
  };
  for (const unsigned flags : {1U, 2U}) {
    const char* call = flags == 1 ? "open" : "openat";
    if (!filter.add(kRefused, call, neither(O_DIRECTORY, O_CREAT, flags)) ||
        !filter.add(kRefused, call, neither(O_DIRECTORY, O_EXCL, flags))) {
      return false;
    }
  }
  return filter.add(SCMP_ACT_ERRNO(ENOSYS), "openat2");
}

// The mode and owner of the files open before confinement (the inputs) stay
// theirs; those of the run's new files are set through their descriptors.
bool filterOwnership(Filter& filter, const std::vector<int>& openBefore) {
  for (const int descriptor : openBefore) {
    const auto open = static_cast<scmp_datum_t>(descriptor);
    if (!filter.add(SCMP_ACT_ERRNO(EPERM), "fchmod", SCMP_A0(SCMP_CMP_EQ, open)) ||
        !filter.add(SCMP_ACT_ERRNO(EPERM), "fchown", SCMP_A0(SCMP_CMP_EQ, open))) {
      return false;
    }
  }
  return true;
}

// Typing into the terminal the run was started from would run commands in
// the shell behind it.
bool filterTerminalInput(Filter& filter) {
  return filter.add(kEnd, "ioctl", SCMP_A1(SCMP_CMP_EQ, TIOCSTI)) &&
         filter.add(kEnd, "ioctl", SCMP_A1(SCMP_CMP_EQ, TIOCLINUX));
}

}  // namespace

bool filterSystemCalls(const std::vector<int>& openBefore) {
  Filter filter;
  if (!filter) return false;
  for (const char* call : kEnding) {
    if (!filter.add(kEnd, call)) return false;
  }
  return filterProcessCreation(filter) && filterSignals(filter) && filterOpens(filter) &&
         filterOwnership(filter, openBefore) && filterTerminalInput(filter) && filter.load();
}

}  // namespace imbrix
