/*
 * Prints the tool's one-line error reports, to standard output by default or to a given stream.
 */
#include "outcome/error_line.h"

#include <cstdio>

namespace imbrix {

void printErrorLine(std::FILE* stream, const char* message, const char* fileName) {
  std::fprintf(stream, "Error: %s", message);
  // With no file name, the message ends the line.
  if (fileName != nullptr) std::fputs(fileName, stream);
  std::fputc('\n', stream);
}

void printErrorLine(const char* message, const char* fileName) {
  printErrorLine(stdout, message, fileName);
}

}  // namespace imbrix
