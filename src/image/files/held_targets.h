#pragma once

#include <string>
#include <vector>

namespace imbrix {

// Where a run's outputs lead, found before it is confined
// (image/sandbox/sandbox.h), which opens no file by name afterwards but the
// pipes and devices left to be opened when written.
struct TargetReach {
  // The folders the outputs are made in: those of their names and those
  // their symbolic links lead to.
  std::vector<std::string> folders;
  // Pipes and devices among the outputs, opened by name only when written,
  // as a direct write opens them: a reader of one pipe after another is not
  // kept waiting on the second before the first is written.
  std::vector<std::string> openedWhenWritten;
  // Whether the confinement can let exactly those be opened; where it cannot,
  // they are opened now, as the rest.
  bool pipesOpenedWhenWritten = false;
};

// Looks at the output `path` before confinement: adds its folders to
// `reach`, or the name itself where it is a pipe or a device; and opens the
// existing file for writing, now, where a save to it will write into it in
// place rather than replace it (replacement.h): a pipe or a device not left
// for later, or a file in a folder the user may not write or that belongs to
// another; nothing where it does not exist or may not be written. The
// descriptor stays open until it is taken or the run ends.
void holdTargetOpen(const char* path, TargetReach& reach);

// holdTargetOpen for the folder of `prefix` and every existing file whose
// name starts with `prefix` and ends with `suffix`: the page and tile files a
// split may write again.
void holdNumberedTargetsOpen(const std::string& prefix, const std::string& suffix,
                             TargetReach& reach);

// The descriptor held open for `path`, spelt as it was held, which the caller
// then owns; -1 when none was.
int takeHeldTarget(const std::string& path);

}  // namespace imbrix
