#pragma once

namespace imbrix {

// Turns a fault inside the image library (a crash on a hostile file) into the
// tool's own "Error: " line and exit code 2, with any temporary file of a save
// in progress removed.
void installFaultHandlers();

// Names the file the library is working on, for the fault report.
void noteFileInProgress(const char* path);

// Caps the address space at a generous share of physical memory, a backstop
// for allocations that no image header announces.
void capAddressSpace();

}  // namespace imbrix
