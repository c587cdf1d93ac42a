#pragma once

#include <vector>

namespace imbrix {

// Loads the system-call filter of the confined process (sandbox.cpp) through
// seccomp: calls it may never make end the run through SIGSYS, opens by name
// fail with EACCES. `openBefore` are the descriptors open before confinement (the
// inputs, the standard streams), whose files' mode and owner stay as they
// are. False when the filter could not be loaded.
bool filterSystemCalls(const std::vector<int>& openBefore);

}  // namespace imbrix
