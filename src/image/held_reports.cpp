/*
 * Runs the work with this thread's library reports held, keeps what the hold took, and prints each
 * later.
 */
#include "image/held_reports.h"

#include "image/library/library_messages.h"

namespace imbrix {

HeldReports::HeldReports(const std::function<void()>& work) {
  LibraryMessageHold hold;
  work();
  reports_ = hold.take();
}

void HeldReports::print() const {
  for (const std::string& report : reports_) printLibraryMessage(report.c_str());
}

}  // namespace imbrix
