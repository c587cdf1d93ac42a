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
// The front end plans it, with the folders the run's outputs go to and the
// pipes and devices among its outputs, which the run opens by name when it
// writes them; enterSandbox() applies the plan, where an operation's opens
// end. Without a plan (the sanitizer build, the fuzz targets) nothing is
// confined.
void planSandbox(std::vector<std::string> outputFolders, std::vector<std::string> pipes);

// Whether the confinement can let single files be opened by name once
// entered (planSandbox's pipes): where the kernel offers Landlock.
bool sandboxGrantsSingleFiles();

}  // namespace imbrix
