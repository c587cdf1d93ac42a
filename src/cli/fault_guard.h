#pragma once

namespace imbrix {

// Turns a fault inside the image library (a crash on a hostile file) into the
// tool's own "Error: " line and exit code 2, with any temporary file of a save
// in progress removed.
void installFaultHandlers();

// Makes SIGINT, SIGTERM and SIGHUP (Ctrl-C, a build tool stopping its jobs, a
// closed terminal) remove the temporary and working files of the run before
// it ends as the signal ends it. Signals the run was started with ignored
// stay ignored.
void installInterruptHandlers();

// Names the file the library is working on, for the fault report.
void noteFileInProgress(const char* path);

// Caps the address space at a generous share of physical memory, a backstop
// for allocations that no image header announces.
void capAddressSpace();

}  // namespace imbrix
