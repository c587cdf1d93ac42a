#pragma once

#include "cli/command_line.h"

namespace imbrix {

// Brings the library up, runs the one operation the command names and brings
// the library down again. Returns only when the operation has run to its end.
void runCommand(const Command& command);

}  // namespace imbrix
