/*
 * Works out which paths a command writes and has them held open or noted before the confinement is
 * planned. outputsOf picks them from the command's names by operation, the hold calls fill one
 * TargetReach, and planSandbox receives its folders and opened files.
 */
#include "cli/confinement.h"

#include <string>
#include <utility>
#include <vector>

#include "image/files/held_targets.h"
#include "image/sandbox/sandbox.h"

namespace imbrix {

namespace {

// The names the command writes whole, and the prefix of those it numbers.
struct Outputs {
  std::vector<std::string> files;
  std::string numberedPrefix;
  std::string numberedSuffix;
  bool numbered = false;
};

Outputs outputsOf(const Command& command) {
  const std::vector<std::string>& names = command.names;
  switch (command.operation) {
    case Operation::Convert: return {{names[1]}, {}, {}, false};
    case Operation::SplitAlpha: return {{names[1], names[2]}, {}, {}, false};
    case Operation::JoinAlpha: return {{names[2]}, {}, {}, false};
    case Operation::AppendPage:
    case Operation::InsertTile: return {{names[0]}, {}, {}, false};
    case Operation::SplitPages:
    // For page and tile splits, names[1] and names[2] are the prefix and suffix of numbered
    // outputs, not files.
    case Operation::SplitTiles: return {{}, names[1], names[2], true};
  }
  return {};
}

}  // namespace

void planConfinement(const Command& command) {
  const Outputs outputs = outputsOf(command);
  TargetReach reach;
  reach.pipesOpenedWhenWritten = sandboxGrantsSingleFiles();
  if (outputs.numbered) {
    holdNumberedTargetsOpen(outputs.numberedPrefix, outputs.numberedSuffix, reach);
  }
  for (const std::string& file : outputs.files) holdTargetOpen(file.c_str(), reach);
  // Called last, since every hold above adds to reach before its folders and opened files are
  // moved out.
  planSandbox(std::move(reach.folders), std::move(reach.openedWhenWritten));
}

}  // namespace imbrix
