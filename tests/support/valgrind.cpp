/*
 * Checks for valgrind by running its version query, and strips valgrind's own notes from a run's
 * standard error.
 */
#include "support/valgrind.h"

#include <sstream>

#include "support/run.h"

namespace imbrix::test {

bool haveValgrind() { return runProgram({"valgrind", "--version"}).exitCode == 0; }

std::string withoutValgrindNotes(const std::string& err) {
  std::string kept;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    // A note starts "--", then digits, then "-- ": the first non-digit after the opening "--" must
    // be where "-- " begins, so "--123-- WARNING" is dropped and "--help" is kept.
    const bool note = line.size() > 2 && line.compare(0, 2, "--") == 0 &&
                      line.find("-- ", 2) == line.find_first_not_of("0123456789", 2);
    if (!note) kept += line + "\n";
  }
  return kept;
}

}  // namespace imbrix::test
