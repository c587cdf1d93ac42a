#pragma once

namespace imbrix::fuzz {

// What fail() throws in the fuzz build, where ending the process would count
// as a crash. Each fuzz target catches it around the operation it runs.
struct OperationFailed {};

}  // namespace imbrix::fuzz
