// The fuzz build's stand-in for src/cli/messages.cpp: the same functions, but
// the ones that end the run throw instead, so that libFuzzer goes on with the
// next input. Every line stays quiet unless IMBRIX_FUZZ_VERBOSE is set, which
// helps when replaying a single finding.
#include "fail_throws.h"

#include <cstdio>
#include <cstdlib>

#include "cli/messages.h"

namespace imbrix {

namespace {

bool verbose() {
  static const bool wanted = std::getenv("IMBRIX_FUZZ_VERBOSE") != nullptr;
  return wanted;
}

}  // namespace

void printUsage(const char*) { throw fuzz::OperationFailed{}; }

void printDetails() { throw fuzz::OperationFailed{}; }

void printErrorLine(const char* message, const char* fileName) {
  if (!verbose()) return;
  std::fprintf(stderr, "Error: %s%s\n", message, fileName != nullptr ? fileName : "");
}

void fail(const char* message, const char* fileName) {
  printErrorLine(message, fileName);
  throw fuzz::OperationFailed{};
}

void fail(const char* message, const std::string& fileName) { fail(message, fileName.c_str()); }

void printLibraryMessage(const char* message, const char* fileName) {
  printErrorLine(message, fileName);
}

void DLL_CALLCONV onLibraryMessage(FREE_IMAGE_FORMAT, const char* message) {
  printLibraryMessage(message);
}

}  // namespace imbrix
