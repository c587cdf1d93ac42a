#pragma once

#include "cli/command_line.h"

namespace imbrix {

// The process-wide settings a run of `operation` is made under: the cap on
// the address space for every operation, and for the tile split an allocator
// that keeps what it frees.
void applyProcessSettings(Operation operation);

// Points standard error at /dev/null for a run of one operation, separate or
// a batch's job, which prints nothing there; the library's own abort texts (a
// failed assertion, a corrupted heap) would. The batch runner itself, which
// draws its progress line there, keeps it.
void quietStandardError();

}  // namespace imbrix
