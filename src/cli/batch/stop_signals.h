#pragma once

#include <sys/types.h>

#include <csignal>
#include <cstddef>

namespace imbrix {

// A batch asked to stop (SIGTERM, SIGHUP, or SIGINT or SIGQUIT sent to it
// alone, as a supervisor or a build tool does) passes the signal on to every
// job running the moment it comes, starts no other, and ends as the signal
// ends it once those jobs have ended and their records are out: none of them
// goes on writing files after the batch has gone.

// Catches the stop signals that the batch was not started ignoring (those
// stay ignored, by the batch and its jobs), with room to note `slots` jobs
// running at once.
void catchStopSignals(std::size_t slots);

// The first stop signal the batch received, or 0.
int stopSignal();

// Notes the job whose process is `pid` as running in `slot`, or, with 0,
// the slot as free: a stop is passed on to the jobs noted. A slot is freed
// before its process is waited for, so that no stop reaches a process id
// used anew.
void noteRunningJob(std::size_t slot, pid_t pid);

// Holds the stop signals back while a job is started, so that a stop finds
// every job either noted or not started.
class StopSignalsHeld {
 public:
  StopSignalsHeld();
  ~StopSignalsHeld();
  StopSignalsHeld(const StopSignalsHeld&) = delete;
  StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// In a job's process, just forked: the stop signals handled and masked as
// the batch found them, for the job's own handlers to take over.
void restoreStopSignalsInJob();

// Ends the process as `signal` ends one that does not catch it.
[[noreturn]] void endAsSignalEnds(int signal);

}  // namespace imbrix
