#pragma once

#include "cli/command_line.h"

namespace imbrix {

// The process-wide settings every run is made under: the cap on the address
// space and an allocator that keeps what it frees.
void applyProcessSettings();

// Where the kernel gives huge pages only to memory that asks for them
// (transparent huge pages in madvise mode) and the run's inputs are large,
// starts the program again at once with glibc told to ask for them
// (GLIBC_TUNABLES): a large bitmap then takes one fault per 2 MiB rather
// than one per 4 KiB page. Called before anything is opened; where the
// kernel offers huge pages to all memory (it needs no asking then) or to
// none, or the run is the restarted one, it returns and changes nothing.
void restartWithHugePagesIfOffered(const Command& command, char** argv);

// Points standard error at /dev/null for a run of one operation, separate or
// a batch's job, which prints nothing there; the library's own abort texts (a
// failed assertion, a corrupted heap) would. The batch runner itself, which
// draws its progress line there, keeps it.
void quietStandardError();

}  // namespace imbrix
