#pragma once

#include "cli/command_line.h"

namespace imbrix {

// The process-wide settings a run of `operation` is made under: the cap on
// the address space for every operation, and for the tile split an allocator
// that keeps what it frees.
void applyProcessSettings(Operation operation);

// Points standard error at /dev/null. The tool prints nothing there; the
// library's own abort texts (a failed assertion, a corrupted heap) would.
void quietStandardError();

}  // namespace imbrix
