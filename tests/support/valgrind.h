#pragma once

#include <string>

namespace imbrix::test {

bool haveValgrind();

// Debian 12's valgrind knows neither Landlock's calls nor seccomp's, answers
// them ENOSYS (the run goes unconfined under it) and says so in lines of its
// own ("--PID-- WARNING: unhandled ... syscall"), which are no finding: the
// standard error of a run under it without those lines.
std::string withoutValgrindNotes(const std::string& err);

}  // namespace imbrix::test
