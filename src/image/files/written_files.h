#pragma once

#include <string>

namespace imbrix {

// Where a run reports the name of each file it writes, the moment the file
// reaches that name: a descriptor a batch reads while its job runs, so that
// a job that fails or crashes later has still told what it wrote. Without
// one, as in a separate run, nothing is reported.
void reportWrittenFilesTo(int descriptor);

// Reports `path`, as the run was given it, ended by a NUL byte (no file
// name holds one).
void noteFileWritten(const std::string& path);

}  // namespace imbrix
