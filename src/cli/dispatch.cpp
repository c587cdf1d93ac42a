#include "cli/dispatch.h"

#include "cli/fault_guard.h"
#include "cli/messages.h"
#include "image/tiff_messages.h"
#include "pages/page_append.h"
#include "pages/page_split.h"
#include "single/alpha.h"
#include "single/convert.h"
#include "tiles/tile_insert.h"
#include "tiles/tile_split.h"

namespace imbrix {

namespace {

void runOperation(const Command& command) {
  char** argv = command.argv;
  const FREE_IMAGE_FORMAT src = command.source;
  switch (command.operation) {
    case Operation::Convert: convertImage(src, command.target, argv[3], argv[4]); break;
    case Operation::SplitAlpha: splitAlpha(src, argv[3], argv[4], argv[5]); break;
    case Operation::JoinAlpha: joinAlpha(src, argv[3], argv[4], argv[5]); break;
    case Operation::SplitPages: splitPages(src, argv[3], argv[4], argv[5]); break;
    case Operation::AppendPage: appendPage(src, argv[3], argv[4]); break;
    case Operation::SplitTiles:
      splitTiles(src, command.tileWidth, command.tileHeight, argv[5], argv[6], argv[7]);
      break;
    case Operation::InsertTile:
      insertTile(src, command.tileWidth, command.tileHeight, command.maxColumns, argv[6], argv[7]);
      break;
  }
}

}  // namespace

Command checkedCommand(int argc, char** argv) {
  const Decision decision = checkCommandLine(argc, argv);
  switch (decision.kind) {
    case Decision::Kind::Usage: printUsage(decision.message);
    case Decision::Kind::Details: printDetails();
    case Decision::Kind::Run: break;
  }
  return decision.command;
}

void guardProcess() {
  installFaultHandlers();
  installInterruptHandlers();
  capAddressSpace();
}

void startLibrary() {
  FreeImage_Initialise(FALSE);
  FreeImage_SetOutputMessage(onLibraryMessage);
  installTiffMessageHandlers();
}

void runOnStartedLibrary(const Command& command) {
  runOperation(command);
  FreeImage_DeInitialise();
}

void runCommand(const Command& command) {
  guardProcess();
  startLibrary();
  runOnStartedLibrary(command);
}

}  // namespace imbrix
