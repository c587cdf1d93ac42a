#include "image/sandbox/syscall_filter.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace imbrix {

namespace {

// The filter is a short classic BPF program, written here rather than built
// by libseccomp: building and installing the same rules through it took 1.7
// to 2.8 ms of CPU time a run on the shared machine, this program 0.9 to 1.9
// ms, nearly all of it the kernel's install, and no shared library more to
// load at start-up. A call the program does not name is allowed without
// looking at its arguments, which lets the kernel answer it from its cache
// without running the program at all (read, write, mmap, futex...).
#if defined(__x86_64__)
constexpr std::uint32_t kArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t kArchitecture = AUDIT_ARCH_AARCH64;
#else
constexpr std::uint32_t kArchitecture = 0;  // no filter is known for the machine
#endif

constexpr std::uint32_t kEnd = SECCOMP_RET_TRAP;  // the run ends, as after a crash
constexpr std::uint32_t kAllow = SECCOMP_RET_ALLOW;

constexpr std::uint32_t refusedWith(int error) {
  return SECCOMP_RET_ERRNO | (static_cast<std::uint32_t>(error) & SECCOMP_RET_DATA);
}

// The low half of an argument, on these little-endian machines: flags,
// descriptors, process ids and requests all fit in it.
constexpr std::uint32_t argument(unsigned index) {
  return static_cast<std::uint32_t>(offsetof(seccomp_data, args) + index * sizeof(std::uint64_t));
}

// fchmodat2 (Linux 6.6) changes a mode by name; older headers lack its number.
constexpr long kFchmodat2 = 452;

// Calls the tool never makes once confined, and a taken-over decoder would:
// starting programs and processes, networking, tracing or reaching into other
// processes, changing files by name, and the kernel's doors around the rest
// (io_uring opens files past this filter).
constexpr long kEnding[] = {
    __NR_execve, __NR_execveat, __NR_socket, __NR_socketpair, __NR_connect, __NR_bind,
    __NR_listen, __NR_accept, __NR_accept4, __NR_sendto, __NR_sendmsg, __NR_sendmmsg,
    __NR_recvmsg, __NR_recvmmsg, __NR_ptrace, __NR_process_vm_readv, __NR_process_vm_writev,
    __NR_pidfd_open, __NR_pidfd_getfd, __NR_pidfd_send_signal, __NR_kcmp, __NR_tkill,
    __NR_rt_sigqueueinfo, __NR_rt_tgsigqueueinfo, __NR_process_madvise, __NR_migrate_pages,
    __NR_move_pages, __NR_mkdirat, __NR_symlinkat, __NR_mknodat, __NR_fchmodat, kFchmodat2,
    __NR_fchownat, __NR_truncate, __NR_utimensat, __NR_setxattr, __NR_lsetxattr,
    __NR_fsetxattr, __NR_removexattr, __NR_lremovexattr, __NR_fremovexattr,
    __NR_name_to_handle_at, __NR_open_by_handle_at, __NR_io_uring_setup, __NR_io_uring_enter,
    __NR_io_uring_register, __NR_bpf, __NR_perf_event_open, __NR_userfaultfd,
    __NR_fanotify_init, __NR_mount, __NR_umount2, __NR_pivot_root, __NR_chroot, __NR_setns,
    __NR_unshare, __NR_move_mount, __NR_fsopen, __NR_fsmount, __NR_fspick, __NR_open_tree,
    __NR_mount_setattr, __NR_keyctl, __NR_add_key, __NR_request_key, __NR_init_module,
    __NR_finit_module, __NR_delete_module, __NR_kexec_load, __NR_kexec_file_load, __NR_reboot,
    __NR_swapon, __NR_swapoff, __NR_acct, __NR_quotactl, __NR_quotactl_fd, __NR_personality,
#ifdef __NR_open  // the calls of older machines' tables
    __NR_fork, __NR_vfork, __NR_uselib, __NR_mkdir, __NR_rmdir, __NR_symlink, __NR_mknod,
    __NR_chmod, __NR_chown, __NR_lchown, __NR_utime, __NR_utimes, __NR_futimesat, __NR_creat,
#endif
};

// A classic BPF program: each call it names has a block, which ends in a
// verdict; the call's number finds its block by halves, so that a call takes
// a handful of comparisons rather than one for each call named. That also
// matters as the filter is installed, when the kernel runs the program for
// every call number to learn which are always allowed: along a chain of one
// test a call, that run was a sixth of the install's cost (0.7-0.8 ms of CPU
// time a process on the shared machine, against 0.68 now).
class Program {
 public:
  Program() {
    load(offsetof(seccomp_data, arch));
    code_.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArchitecture, 1, 0));
    verdict(kEnd);  // a call through another machine's table (32-bit x86)
    load(offsetof(seccomp_data, nr));
#if defined(__x86_64__)
    code_.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, 0x40000000, 0, 1));  // the x32 table
    verdict(kEnd);
#endif
  }

  // The instructions of one call's block, whose jumps stay within it. A call
  // named twice keeps its first block.
  using Block = std::vector<sock_filter>;
  void on(long call, Block block) {
    for (const Rule& rule : rules_) {
      if (rule.call == call) return;
    }
    rules_.push_back({static_cast<std::uint32_t>(call), std::move(block), 0});
  }

  bool load() {
    std::sort(rules_.begin(), rules_.end(),
              [](const Rule& a, const Rule& b) { return a.call < b.call; });
    findBlock(0, rules_.size());
    const std::size_t allowed = code_.size();
    verdict(kAllow);  // every call the program does not name
    for (Rule& rule : rules_) {
      if (rule.block.size() == 1) continue;  // in the search itself
      rule.start = code_.size();
      code_.insert(code_.end(), rule.block.begin(), rule.block.end());
    }
    for (const Jump& jump : jumps_) {
      const std::size_t target = jump.rule == kNoRule ? allowed : rules_[jump.rule].start;
      code_[jump.at].k = static_cast<std::uint32_t>(target - (jump.at + 1));
    }
    sock_fprog program{static_cast<unsigned short>(code_.size()), code_.data()};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
  }

  static sock_filter loadStatement(std::uint32_t offset) {
    return BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offset);
  }
  static sock_filter verdictStatement(std::uint32_t action) {
    return BPF_STMT(BPF_RET | BPF_K, action);
  }

 private:
  struct Rule {
    std::uint32_t call;
    Block block;
    std::size_t start;  // where its block lies in the program
  };
  // A jump, far if need be, to a block or to the verdict that allows, known
  // once every block has its place.
  static constexpr std::size_t kNoRule = SIZE_MAX;
  struct Jump {
    std::size_t at;
    std::size_t rule;
  };
  static constexpr std::size_t kRulesTestedInTurn = 3;

  // The search for the call in the accumulator among the sorted rules
  // [first, end): a block of one verdict is given at once, the others are
  // jumped to.
  void findBlock(std::size_t first, std::size_t end) {
    if (end - first <= kRulesTestedInTurn) {
      for (std::size_t index = first; index < end; ++index) {
        const Rule& rule = rules_[index];
        code_.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, rule.call, 0, 1));
        if (rule.block.size() == 1) {
          code_.push_back(rule.block.front());
        } else {
          farJump(index);
        }
      }
      farJump(kNoRule);
      return;
    }
    const std::size_t middle = first + (end - first) / 2;
    code_.push_back(BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, rules_[middle].call, 0, 1));
    const std::size_t toUpperHalf = code_.size();
    code_.push_back(BPF_STMT(BPF_JMP | BPF_JA, 0));
    findBlock(first, middle);
    code_[toUpperHalf].k = static_cast<std::uint32_t>(code_.size() - (toUpperHalf + 1));
    findBlock(middle, end);
  }

  void farJump(std::size_t rule) {
    jumps_.push_back({code_.size(), rule});
    code_.push_back(BPF_STMT(BPF_JMP | BPF_JA, 0));
  }

  void load(std::uint32_t offset) { code_.push_back(loadStatement(offset)); }
  void verdict(std::uint32_t action) { code_.push_back(verdictStatement(action)); }

  std::vector<sock_filter> code_;
  std::vector<Rule> rules_;
  std::vector<Jump> jumps_;
};

using Block = Program::Block;

sock_filter jumpIfEqual(std::uint32_t value, std::uint8_t ahead) {
  return BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, value, ahead, 0);
}

// An open by name may make a new file, named (O_CREAT with O_EXCL) or unnamed
// (O_TMPFILE), or open a folder (O_DIRECTORY, which O_TMPFILE includes), and
// where Landlock says which, open a file that exists for writing alone,
// neither emptied nor made; nothing else: no file that exists is read once
// the run is confined. Where the new file may be is for Landlock to say.
// Refused with EACCES, as Landlock refuses: the C library itself may look for
// a file it can do without.
Block opensNewFilesOnly(unsigned flags, ExistingFiles existing) {
  constexpr std::uint32_t kCreateNew = O_CREAT | O_EXCL;
  constexpr std::uint32_t kKeptFlags = ~static_cast<std::uint32_t>(O_CLOEXEC | O_NOCTTY);
  const sock_filter allow = Program::verdictStatement(kAllow);
  const sock_filter refuse = Program::verdictStatement(refusedWith(EACCES));
  if (existing == ExistingFiles::Closed) {
    return {Program::loadStatement(argument(flags)),
            BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_DIRECTORY, 2, 0),
            BPF_STMT(BPF_ALU | BPF_AND | BPF_K, kCreateNew),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kCreateNew, 0, 1),
            allow,
            refuse};
  }
  return {Program::loadStatement(argument(flags)),
          BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_DIRECTORY, 6, 0),
          BPF_STMT(BPF_ALU | BPF_AND | BPF_K, kCreateNew),
          jumpIfEqual(kCreateNew, 4),
          Program::loadStatement(argument(flags)),
          BPF_STMT(BPF_ALU | BPF_AND | BPF_K, kKeptFlags),
          jumpIfEqual(O_WRONLY, 1),
          refuse,
          allow};
}

// A new thread is a clone that shares the process; any other clone is a new
// process. glibc falls back to clone where clone3, whose flags lie in memory
// the filter cannot read, is not there.
Block threadsOnly() {
  return {Program::loadStatement(argument(0)),
          BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_THREAD, 0, 1),
          Program::verdictStatement(kAllow), Program::verdictStatement(kEnd)};
}

// A signal goes to this process only (raise, abort and the threads' own).
Block signalsToSelfOnly() {
  return {Program::loadStatement(argument(0)),
          BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(getpid()), 0, 1),
          Program::verdictStatement(kAllow), Program::verdictStatement(kEnd)};
}

// The mode and owner of the files open before confinement (the inputs) stay
// theirs; those of the run's new files are set through their descriptors.
// Past the descriptors the program has room to name (it holds at most 4096
// instructions), no file's are: a replacement then writes into the existing
// file in place (replacement.h), and nothing open before is ever changed.
constexpr std::size_t kNamedDescriptors = 800;

Block notOnDescriptors(const std::vector<int>& openBefore) {
  const sock_filter refuse = Program::verdictStatement(refusedWith(EPERM));
  if (openBefore.size() > kNamedDescriptors) return {refuse};
  Block block{Program::loadStatement(argument(0))};
  for (const int descriptor : openBefore) {
    block.push_back(
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(descriptor), 0, 1));
    block.push_back(refuse);
  }
  block.push_back(Program::verdictStatement(kAllow));
  return block;
}

// Typing into the terminal the run was started from would run commands in
// the shell behind it.
Block noTerminalInput() {
  return {Program::loadStatement(argument(1)), jumpIfEqual(TIOCSTI, 2), jumpIfEqual(TIOCLINUX, 1),
          Program::verdictStatement(kAllow), Program::verdictStatement(kEnd)};
}

}  // namespace

bool filterSystemCalls(const std::vector<int>& openBefore, ExistingFiles existing) {
  if (kArchitecture == 0) return false;
  Program program;
  program.on(__NR_openat, opensNewFilesOnly(2, existing));
#ifdef __NR_open
  program.on(__NR_open, opensNewFilesOnly(1, existing));
#endif
  program.on(__NR_ioctl, noTerminalInput());
  program.on(__NR_clone, threadsOnly());
  program.on(__NR_kill, signalsToSelfOnly());
  program.on(__NR_tgkill, signalsToSelfOnly());
  program.on(__NR_fchmod, notOnDescriptors(openBefore));
  program.on(__NR_fchown, notOnDescriptors(openBefore));
  program.on(__NR_clone3, {Program::verdictStatement(refusedWith(ENOSYS))});
  // openat2's flags lie in memory the filter cannot read.
  program.on(__NR_openat2, {Program::verdictStatement(refusedWith(ENOSYS))});
  for (const long call : kEnding) program.on(call, {Program::verdictStatement(kEnd)});
  return program.load();
}

}  // namespace imbrix
