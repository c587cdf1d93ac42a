#pragma once

#include "cli/command_line.h"

namespace imbrix {

// Plans the confinement the run enters once its operation has opened its
// inputs (image/sandbox/sandbox.h, which says what it leaves the run): the
// folders the command's outputs go to, the pipes and devices among them, and
// the existing outputs it writes into in place, opened now. A page or tile
// split names its files only as it goes: the folder of its prefix is theirs,
// with what the existing files of its names lead to.
void planConfinement(const Command& command);

}  // namespace imbrix
