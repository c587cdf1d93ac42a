#pragma once

#include "cli/command_line.h"

namespace imbrix {

// Applies the command-line checks; a usage error or a request for help ends
// the process there, with its text and exit code.
Command checkedCommand(int argc, char** argv);

// Brings the library up, runs the one operation the command names and brings
// the library down again. Returns only when the operation has run to its end.
// The same as guardProcess, startLibrary and runOnStartedLibrary in turn.
void runCommand(const Command& command);

// The fault handlers, the interrupt handlers and the process settings the
// command runs under, for this process only; outside the sanitizer build,
// also standard error pointed at /dev/null and the confinement planned.
void guardProcess(const Command& command);

// Initialises the library and installs the tool's message hooks.
void startLibrary();

// Runs the operation on the library already started, then brings it down.
void runOnStartedLibrary(const Command& command);

}  // namespace imbrix
