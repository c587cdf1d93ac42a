#pragma once

#include <string>
#include <vector>

namespace imbrix {

// Restricts the file system to what the process may still do beneath
// `outputFolders` (sandbox.cpp), through Landlock: no file elsewhere may be
// read, written, made, linked, renamed or removed, and no program run; no TCP
// connection made and no process outside signalled, where the kernel's
// Landlock knows those. False when the kernel offers no Landlock; the process
// is then left as it was.
bool restrictFileSystem(const std::vector<std::string>& outputFolders);

}  // namespace imbrix
