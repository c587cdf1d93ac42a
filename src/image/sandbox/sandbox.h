#pragma once

#include <string>
#include <vector>

#include "image/sandbox_entry.h"

namespace imbrix {

// The confinement a run enters once it has opened what its command line
// names, before any byte of an input reaches the image library: what a
// decoder taken over by a crafted file can still do is the job and little
// else. sandbox.cpp says in one place what the confined process may do.
//
// The front end plans it, with the folders the run's outputs go to;
// enterSandbox() applies the plan, where an operation's opens end. Without a
// plan (the sanitizer build, the fuzz targets) nothing is confined.
void planSandbox(std::vector<std::string> outputFolders);

}  // namespace imbrix
