#include <cstdio>

#include "cli/command_line.h"
#include "cli/dispatch.h"
#include "cli/messages.h"

int main(int argc, char** argv) {
  // Every line reaches a pipe as soon as it is printed, so nothing printed is
  // lost when the process ends abruptly.
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);

  const imbrix::Decision decision = imbrix::checkCommandLine(argc, argv);
  switch (decision.kind) {
    case imbrix::Decision::Kind::Usage: imbrix::printUsage(decision.message);
    case imbrix::Decision::Kind::Details: imbrix::printDetails();
    case imbrix::Decision::Kind::Run: break;
  }
  imbrix::runCommand(decision.command);
  return imbrix::kExitSuccess;
}
