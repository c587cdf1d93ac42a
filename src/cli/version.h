#pragma once

#include <string>

namespace imbrix {

// "imbrix 2.1", then the FreeImage and libtiff releases the process runs
// with, one a line: what to quote in a report of a file read wrongly. The
// libraries answer without being initialised.
std::string versionText();

// Prints versionText() and ends the process with exit code 0.
[[noreturn]] void printVersion();

}  // namespace imbrix
