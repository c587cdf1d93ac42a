#pragma once

#include <string>
#include <vector>

namespace imbrix {

// Whether the kernel offers Landlock.
bool fileSystemRulesOffered();

// Restricts the file system to what the process may still do beneath
// `outputFolders` (sandbox.cpp) and to writing into the existing `files`,
// through Landlock: no file elsewhere may be read, written, made, linked,
// renamed or removed, and no program run; no TCP connection made and no
// process outside signalled, where the kernel's Landlock knows those. False
// when the kernel offers no Landlock; the process is then left as it was.
bool restrictFileSystem(const std::vector<std::string>& outputFolders,
                        const std::vector<std::string>& files);

}  // namespace imbrix
