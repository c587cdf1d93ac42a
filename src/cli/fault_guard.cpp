#include "cli/fault_guard.h"

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "cli/messages.h"
#include "image/save.h"

namespace imbrix {

namespace {

char fileInProgress[4096];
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
  const char* temporary = pendingTemporaryFile();
  if (temporary[0] != '\0') unlink(temporary);
}

// stdout is line-buffered, so every line printed before the fault is out.
void onFault(int) {
  removeLeftovers();
  writeText("Error: The image library crashed while processing ");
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

bool underAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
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
  action.sa_handler = onFault;
  action.sa_flags = static_cast<int>(SA_ONSTACK | SA_RESETHAND);
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(signal, &action, nullptr);
}

void installInterruptHandlers() {
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  action.sa_flags = static_cast<int>(SA_RESETHAND);
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction present {};
    if (sigaction(signal, nullptr, &present) == 0 && present.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

void noteFileInProgress(const char* path) {
  std::strncpy(fileInProgress, path, sizeof fileInProgress - 1);
}

void capAddressSpace() {
  if (underAddressSanitizer()) return;  // it reserves terabytes of shadow memory
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return;
  const rlim_t physical = static_cast<rlim_t>(pages) * static_cast<rlim_t>(pageSize);
  const rlim_t floor = rlim_t{4} << 30;
  const rlim_t cap = physical / 2 > floor ? physical / 2 : floor;
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur <= cap) return;
  limit.rlim_cur = cap;
  setrlimit(RLIMIT_AS, &limit);
}

}  // namespace imbrix
