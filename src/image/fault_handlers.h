#pragma once

namespace imbrix {

// Turns a fault into the tool's own "Error: " line and exit code 2, with the
// temporary file of a save in progress removed. A fault inside the image
// library (a crash on a hostile file) is reported as the library's; one at an
// instruction of the tool's own code as the tool's. A call the confinement
// forbids (SIGSYS) ends the run the same way, with a line of its own.
void installFaultHandlers();

// Makes SIGINT, SIGQUIT, SIGTERM and SIGHUP (Ctrl-C, Ctrl-\, a build tool or
// a batch stopping its jobs, a closed terminal) remove the temporary file of a
// save in progress before the run ends as the signal ends it. Signals the run
// was started with ignored stay ignored.
void installInterruptHandlers();

}  // namespace imbrix
