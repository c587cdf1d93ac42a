#pragma once

namespace imbrix {

// Where an operation has opened all it reads and all it rewrites in place:
// the run is confined from here on (sandbox/sandbox.h), before any byte of
// an input reaches the image library.
void confineRun();

}  // namespace imbrix
