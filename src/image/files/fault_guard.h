#pragma once

namespace imbrix {

// What the fault and interrupt handlers (image/fault_handlers.h) report and
// remove.

// Names the file the library is working on, for the fault report.
void noteFileInProgress(const char* path);

// Names the temporary file of a save in progress, or "" once it has none.
// Read by the signal handlers, so a handler never sees a name half-written.
void notePendingTemporaryFile(const char* path);

}  // namespace imbrix
