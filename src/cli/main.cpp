#include <cstdio>

#include "cli/batch/batch.h"
#include "cli/dispatch.h"
#include "cli/process_settings.h"
#include "outcome/exit_code.h"

int main(int argc, char** argv) {
  // Every line reaches a pipe as soon as it is printed, so nothing printed is
  // lost when the process ends abruptly.
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);

  if (imbrix::isBatchCommandLine(argc, argv)) return imbrix::runBatch(argc, argv);
  const imbrix::Command command = imbrix::checkedCommand(argc, argv);
  imbrix::restartWithHugePagesIfOffered(command, argv);
  imbrix::runCommand(command);
  return imbrix::kExitSuccess;
}
