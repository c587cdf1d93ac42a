#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace imbrix {

// One line of a batch file, split into the arguments of one run.
struct JobLine {
  enum class Problem { None, UnclosedQuote, TrailingBackslash };
  std::vector<std::string> arguments;  // none: a blank line or a comment
  Problem problem = Problem::None;
};

// Splits `line` at blanks (spaces and tabs) and takes single quotes, double
// quotes and backslashes as a POSIX shell does; nothing is expanded and no
// other character is special. A line whose first non-blank character is '#'
// is a comment.
JobLine splitJobLine(std::string_view line);

}  // namespace imbrix
