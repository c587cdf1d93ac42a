// The fuzz build's fail(): the line the tool prints, then a throw rather than
// the end of the process, so that libFuzzer goes on with the next input.
// run.sh discards the targets' standard output; a finding replayed alone
// shows its lines.
#include "fail_throws.h"

#include <string>

#include "cli/messages.h"
#include "outcome/error_line.h"

namespace imbrix {

void fail(const char* message, const char* fileName) {
  printErrorLine(message, fileName);
  throw fuzz::OperationFailed{};
}

void fail(const char* message, const std::string& fileName) { fail(message, fileName.c_str()); }

}  // namespace imbrix
