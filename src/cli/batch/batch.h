#pragma once

namespace imbrix {

// A command line whose first argument is exactly "-b": imbrix -b [-jN] [FILE].
bool isBatchCommandLine(int argc, char** argv);

// Runs every job of the batch file (standard input when FILE is "-" or
// absent), up to N at a time, each in a process of its own forked from this
// one once the library is up, and prints one JSON line per job in the order
// of the lines. Returns the batch's exit code: 1 when it cannot run, else 0
// when every job exited 0 and 2 when any did not.
int runBatch(int argc, char** argv);

}  // namespace imbrix
