#pragma once

#include <vector>

namespace imbrix {

// What the confined process may do with a file that exists, by name.
enum class ExistingFiles {
  Closed,        // nothing: no open of one goes through
  OpenedToWrite  // open it for writing, where Landlock lets the process write
};

// Loads the system-call filter of the confined process (sandbox.cpp) through
// seccomp: calls it may never make end the run through SIGSYS, opens by name
// fail with EACCES but those `existing` lets through. `openBefore` are the
// descriptors open before confinement (the inputs, the standard streams),
// whose files' mode and owner stay as they are. False when the filter could
// not be loaded.
bool filterSystemCalls(const std::vector<int>& openBefore, ExistingFiles existing);

}  // namespace imbrix
