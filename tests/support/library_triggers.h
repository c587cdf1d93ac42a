#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace imbrix::test {

// An input the fuzzers found to crash the library or to reach past its
// buffers, kept under tests/fuzz/library/, with the command its target's
// operation amounts to and the last line that run prints: nullptr for a run
// that now succeeds, printing nothing and writing its output.
struct LibraryTrigger {
  const char* name;
  std::size_t optionBytes;  // what the fuzz target reads before the file
  std::vector<std::string> arguments;
  const char* lastLine;
};

std::vector<LibraryTrigger> keptLibraryTriggers();

// The trigger's file, without the fuzz target's option bytes.
std::string triggerFile(const LibraryTrigger& trigger);

}  // namespace imbrix::test
