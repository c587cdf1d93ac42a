#pragma once

#include <FreeImage.h>

#include <string>
#include <vector>

namespace imbrix {

enum class Operation {
  Convert,
  SplitAlpha,
  JoinAlpha,
  SplitPages,
  AppendPage,
  SplitTiles,
  InsertTile
};

// A command line that passed every check: what to run and with which values.
struct Command {
  Operation operation = Operation::Convert;
  FREE_IMAGE_FORMAT source = FIF_UNKNOWN;
  FREE_IMAGE_FORMAT target = FIF_UNKNOWN;  // -c only
  int tileWidth = 0;                       // -t and -i
  int tileHeight = 0;                      // -t and -i
  int maxColumns = 0;                      // -i only; 0 means no limit
  std::vector<std::string> names;          // the files, prefix and suffix, in command-line order
};

// The verdict on a command line, reached before any file or library is touched.
struct Decision {
  enum class Kind { Run, Usage, Details, Version };
  Kind kind = Kind::Usage;
  const char* message = nullptr;  // the usage error, or none for a bare usage text
  Command command;
};

// Maps an extension ("png", "tga", "tif", "bmp", "ico"; case-sensitive) to its
// format code; FIF_UNKNOWN when there is none. Only the first three
// characters of `text` are compared.
FREE_IMAGE_FORMAT parseFormat(const char* text);

// The decimal value after an option's two-letter name ("-w32px" gives 32, "-w"
// gives 0), converted as strtol does and clamped to the range of int.
int parseOptionValue(const char* option);

// Applies every command-line check in order; the first that fails decides.
// -?, -h and --help ask for the details, whatever follows them.
Decision checkCommandLine(int argc, char** argv);

}  // namespace imbrix
