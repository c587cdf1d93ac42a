#pragma once

#include <string>

namespace imbrix {

// Prints the usage text, then "Error: <message>" when a message is given.
[[noreturn]] void printUsage(const char* message = nullptr);

// Prints the details text shown for -?.
[[noreturn]] void printDetails();

// Prints "Error: <message><fileName>" on one line and ends the run with
// kExitFailed. Releases nothing: callers free their handles first, in the
// order their operation lays down.
[[noreturn]] void fail(const char* message, const char* fileName = nullptr);
[[noreturn]] void fail(const char* message, const std::string& fileName);

}  // namespace imbrix
