#pragma once

#include <string>

namespace imbrix {

// Opens the existing file `path` for writing, now, where a save to it will
// write into it in place rather than replace it (replacement.h): a device or
// a pipe, or a file in a folder the user may not write or that belongs to
// another; nothing where it does not exist or may not be written. A run
// confined before it saves (image/sandbox/sandbox.h) can open no file by
// name then. The descriptor stays open until it is taken or the run ends.
void holdTargetOpen(const char* path);

// holdTargetOpen for every existing file whose name starts with `prefix` and
// ends with `suffix`: the page and tile files a split may write again.
void holdNumberedTargetsOpen(const std::string& prefix, const std::string& suffix);

// The descriptor held open for `path`, spelt as it was held, which the caller
// then owns; -1 when none was.
int takeHeldTarget(const std::string& path);

}  // namespace imbrix
