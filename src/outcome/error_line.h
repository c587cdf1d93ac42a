#pragma once

#include <cstdio>

namespace imbrix {

// Prints "Error: <message><fileName>" on one line of standard output, the
// form of every report the tool makes, and the run goes on. Messages that
// take a file name end in their own blank or ": ".
void printErrorLine(const char* message, const char* fileName = nullptr);
// The same line on `stream`: a batch's own errors go to standard error, so
// that its standard output holds nothing but its records.
void printErrorLine(std::FILE* stream, const char* message, const char* fileName = nullptr);

}  // namespace imbrix
