#include "cli/confinement.h"

#include <string>
#include <utility>
#include <vector>

#include "image/files/held_targets.h"
#include "image/files/paths.h"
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
    case Operation::SplitTiles: return {{}, names[1], names[2], true};
  }
  return {};
}

}  // namespace

void planConfinement(const Command& command) {
  const Outputs outputs = outputsOf(command);
  std::vector<std::string> folders;
  if (outputs.numbered) {
    holdNumberedTargetsOpen(outputs.numberedPrefix, outputs.numberedSuffix);
    folders.push_back(directoryOf(outputs.numberedPrefix));
  }
  for (const std::string& file : outputs.files) {
    holdTargetOpen(file.c_str());
    // A symbolic link is written through, in the folder of the file it leads to.
    folders.push_back(directoryOf(file));
    folders.push_back(directoryOf(followLinks(file.c_str())));
  }
  planSandbox(std::move(folders));
}

}  // namespace imbrix
