#pragma once

#include <csignal>

namespace imbrix {

// The interrupts whose handler removes the temporary file it has been told
// of, held back for as long as this lives: while a name is made and noted, so
// that no named file exists that the handler does not know, and while a file
// is written in place, so that an interrupt finds it either old or new.
class InterruptsHeld {
 public:
  InterruptsHeld() {
    sigset_t interrupts;
    sigemptyset(&interrupts);
    for (int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) sigaddset(&interrupts, signal);
    sigprocmask(SIG_BLOCK, &interrupts, &previous_);
  }
  ~InterruptsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace imbrix
