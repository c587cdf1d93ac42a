#include "image/files/fault_guard.h"

#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "image/fault_handlers.h"
#include "outcome/exit_code.h"

namespace imbrix {

namespace {

char fileInProgress[4096];
char temporaryPath[PATH_MAX + 1];
alignas(16) char alternateStack[64 * 1024];

void writeText(const char* text) {
  size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t written = write(STDOUT_FILENO, text, left);
    if (written <= 0) return;
    text += written;
    left -= static_cast<size_t>(written);
  }
}

// Only async-signal-safe calls here and in the handlers: the heap may be what
// a fault destroyed, or be in the middle of a change when an interrupt comes.
void removeLeftovers() {
  if (temporaryPath[0] != '\0') unlink(temporaryPath);
}

// The linker's bounds of the executable's code: the tool's own, as the image
// library and its codecs are shared libraries.
extern "C" const char __executable_start;  // NOLINT(bugprone-reserved-identifier)
extern "C" const char etext;

std::uintptr_t faultingInstruction(const void* context) {
  const auto* machine = &static_cast<const ucontext_t*>(context)->uc_mcontext;
#if defined(__x86_64__)
  return static_cast<std::uintptr_t>(machine->gregs[REG_RIP]);
#elif defined(__aarch64__)
  return static_cast<std::uintptr_t>(machine->pc);
#else
  (void)machine;
  return 0;
#endif
}

// A signal another process sent (kill, or abort, which the library's
// assertions call) has no faulting instruction of its own.
bool faultInOwnCode(const siginfo_t* info, const void* context) {
  if (info->si_code <= 0) return false;
  const std::uintptr_t at = faultingInstruction(context);
  return at >= reinterpret_cast<std::uintptr_t>(&__executable_start) &&
         at < reinterpret_cast<std::uintptr_t>(&etext);
}

// stdout is line-buffered, so every line printed before the fault is out.
void onFault(int, siginfo_t* info, void* context) {
  removeLeftovers();
  writeText(faultInOwnCode(info, context) ? "Error: imbrix itself failed while processing "
                                          : "Error: The image library crashed while processing ");
  writeText(fileInProgress[0] != '\0' ? fileInProgress : "its input");
  writeText("\n");
  _exit(kExitFailed);
}

// A call the confined process may not make (image/sandbox/sandbox.h), made
// by whatever a crafted file took over; the tool's own code makes none.
void onForbiddenCall(int) {
  removeLeftovers();
  writeText("Error: The image library tried an action the tool does not allow while processing ");
  writeText(fileInProgress[0] != '\0' ? fileInProgress : "its input");
  writeText("\n");
  _exit(kExitFailed);
}

// The handler was reset to the default on entry (SA_RESETHAND), and the signal
// is held until it returns: raised again, it then ends the process with the
// status the caller expects of it.
void onInterrupt(int signal) {
  removeLeftovers();
  raise(signal);
}

}  // namespace

// A handler in this process rather than a child process per run: a run is
// one short job, a fork would add a second process start-up to every one of
// them, and the handler needs nothing the fault can have corrupted.
void installFaultHandlers() {
  stack_t stack{};
  stack.ss_sp = alternateStack;
  stack.ss_size = sizeof alternateStack;
  sigaltstack(&stack, nullptr);

  struct sigaction action {};
  action.sa_sigaction = onFault;
  action.sa_flags = static_cast<int>(SA_SIGINFO | SA_ONSTACK | SA_RESETHAND);
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(signal, &action, nullptr);
  action.sa_sigaction = nullptr;
  action.sa_handler = onForbiddenCall;
  action.sa_flags = static_cast<int>(SA_ONSTACK | SA_RESETHAND);
  sigaction(SIGSYS, &action, nullptr);
}

void installInterruptHandlers() {
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  action.sa_flags = static_cast<int>(SA_RESETHAND);
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
    struct sigaction present {};
    if (sigaction(signal, nullptr, &present) == 0 && present.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

void noteFileInProgress(const char* path) {
  std::strncpy(fileInProgress, path, sizeof fileInProgress - 1);
}

// The first byte goes last when a name is noted and first when it is
// cleared, so that a handler running in between sees either the whole name
// or none.
void notePendingTemporaryFile(const char* path) {
  temporaryPath[0] = '\0';
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (path[0] == '\0') return;
  std::strncpy(temporaryPath + 1, path + 1, PATH_MAX - 1);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  temporaryPath[0] = path[0];
}

}  // namespace imbrix
