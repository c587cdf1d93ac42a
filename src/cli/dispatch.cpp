/*
 * Runs a single checked command. checkedCommand turns argv into a Command, and runCommand then
 * calls guardProcess, startLibrary and runOnStartedLibrary in that order, so handlers and settings
 * are in place before the library starts. runOperation picks the one operation function for the
 * command and passes it the format codes, tile values and names it needs.
 */
#include "cli/dispatch.h"

#include "cli/confinement.h"
#include "cli/messages.h"
#include "cli/process_settings.h"
#include "cli/sanitizers.h"
#include "cli/version.h"
#include "image/fault_handlers.h"
#include "image/library_reports.h"
#include "pages/page_append.h"
#include "pages/page_split.h"
#include "single/alpha.h"
#include "single/convert.h"
#include "tiles/tile_insert.h"
#include "tiles/tile_split.h"

namespace imbrix {

namespace {

void runOperation(const Command& command) {
  const FREE_IMAGE_FORMAT src = command.source;
  // The pointers come from command.names, so they stay valid for as long as the command does.
  const auto name = [&command](std::size_t index) { return command.names[index].c_str(); };
  switch (command.operation) {
    case Operation::Convert: convertImage(src, command.target, name(0), name(1)); break;
    case Operation::SplitAlpha: splitAlpha(src, name(0), name(1), name(2)); break;
    case Operation::JoinAlpha: joinAlpha(src, name(0), name(1), name(2)); break;
    case Operation::SplitPages: splitPages(src, name(0), name(1), name(2)); break;
    case Operation::AppendPage: appendPage(src, name(0), name(1)); break;
    case Operation::SplitTiles:
      splitTiles(src, command.tileWidth, command.tileHeight, name(0), name(1), name(2));
      break;
    case Operation::InsertTile:
      insertTile(src, command.tileWidth, command.tileHeight, command.maxColumns, name(0), name(1));
      break;
  }
}

}  // namespace

Command checkedCommand(int argc, char** argv) {
  const Decision decision = checkCommandLine(argc, argv);
  switch (decision.kind) {
    case Decision::Kind::Usage: printUsage(decision.message);
    case Decision::Kind::Details: printDetails();
    case Decision::Kind::Version: printVersion();
    case Decision::Kind::Run: break;
  }
  return decision.command;
}

// Under the sanitizers a fault is theirs to report, on standard error, and
// the run is not confined: their runtime reads /proc and starts a symbolizer
// to report, which the confinement forbids. Every command runs under the same
// process settings.
void guardProcess(const Command& command) {
  // The fault handlers go in before the confinement is planned, so a fault while the outputs are
  // being opened is already reported as the tool's own error.
  if (!underAddressSanitizer()) {
    installFaultHandlers();
    quietStandardError();
    planConfinement(command);
  }
  installInterruptHandlers();
  applyProcessSettings();
}

void startLibrary() {
  FreeImage_Initialise(FALSE);
  routeLibraryReports();
}

void runOnStartedLibrary(const Command& command) {
  runOperation(command);
  // Reached only when the operation has returned, so the library is brought down once per run.
  FreeImage_DeInitialise();
}

void runCommand(const Command& command) {
  guardProcess(command);
  startLibrary();
  runOnStartedLibrary(command);
}

}  // namespace imbrix
