#include "cli/batch/stop_signals.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>

namespace imbrix {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
constexpr std::size_t kStopSignalCount = sizeof kStopSignals / sizeof kStopSignals[0];

static_assert(std::atomic<pid_t>::is_always_lock_free, "read by a signal handler");

// What the handler reads: set up before it is installed, and afterwards
// changed only through atomic stores.
volatile std::sig_atomic_t firstStop = 0;
std::unique_ptr<std::atomic<pid_t>[]> runningJobs;
std::size_t runningJobSlots = 0;

// As the batch found them, for its jobs.
struct sigaction foundActions[kStopSignalCount];
sigset_t foundMask;

sigset_t stopSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kStopSignals) sigaddset(&set, signal);
  return set;
}

// Only async-signal-safe calls: the handler may run between any two steps of
// the batch, a record half-written among them.
void onStop(int signal) {
  if (firstStop == 0) firstStop = signal;
  for (std::size_t slot = 0; slot < runningJobSlots; ++slot) {
    const pid_t job = runningJobs[slot].load(std::memory_order_relaxed);
    if (job > 0) kill(job, signal);
  }
}

}  // namespace

void catchStopSignals(std::size_t slots) {
  runningJobs = std::make_unique<std::atomic<pid_t>[]>(slots);
  for (std::size_t slot = 0; slot < slots; ++slot) runningJobs[slot].store(0);
  runningJobSlots = slots;
  sigprocmask(SIG_SETMASK, nullptr, &foundMask);

  struct sigaction action {};
  action.sa_handler = onStop;
  // A record being written to a full pipe goes on once the handler returns.
  action.sa_flags = SA_RESTART;
  action.sa_mask = stopSignalSet();
  for (std::size_t i = 0; i < kStopSignalCount; ++i) {
    if (sigaction(kStopSignals[i], nullptr, &foundActions[i]) != 0) continue;
    if (foundActions[i].sa_handler == SIG_IGN) continue;
    sigaction(kStopSignals[i], &action, nullptr);
  }
}

int stopSignal() { return firstStop; }

void noteRunningJob(std::size_t slot, pid_t pid) {
  runningJobs[slot].store(pid, std::memory_order_relaxed);
}

StopSignalsHeld::StopSignalsHeld() {
  const sigset_t stops = stopSignalSet();
  sigprocmask(SIG_BLOCK, &stops, &previous_);
}

StopSignalsHeld::~StopSignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

void restoreStopSignalsInJob() {
  for (std::size_t i = 0; i < kStopSignalCount; ++i) {
    sigaction(kStopSignals[i], &foundActions[i], nullptr);
  }
  sigprocmask(SIG_SETMASK, &foundMask, nullptr);
}

void endAsSignalEnds(int signal) {
  std::fflush(nullptr);
  std::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  _exit(128 + signal);  // not reached for a stop signal, whose default ends the process
}

}  // namespace imbrix
