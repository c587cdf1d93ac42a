#pragma once

#include <string>

namespace imbrix {

// The folder a name lies in: "." for a bare name, "/" for one at the root.
std::string directoryOf(const std::string& path);

// The last part of a name, after its last slash.
std::string baseNameOf(const std::string& path);

// Follows a chain of symbolic links to the name that is finally written; the
// last link may dangle, in which case its destination is created.
std::string followLinks(const char* path);

}  // namespace imbrix
