/*
 * Checks the argument vector of a single run and turns it into a Command or a usage Decision.
 * kFormats maps three-letter extensions to library format codes. kOperations holds, for each
 * operation letter, the argument count, where the names begin, the message for a wrong count and a
 * mask of the names it writes. checkCommandLine reads argv in a fixed order (help and version, -f,
 * the operation, the -c target, -w and -h, tile columns, the count, then outputs named "-") and
 * returns at the first failure.
 */
#include "cli/command_line.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace imbrix {

namespace {

struct FormatEntry {
  const char* extension;
  FREE_IMAGE_FORMAT format;
};

constexpr FormatEntry kFormats[] = {
    {"png", FIF_PNG}, {"tga", FIF_TARGA}, {"tif", FIF_TIFF}, {"bmp", FIF_BMP}, {"ico", FIF_ICO},
};

struct OperationEntry {
  char letter;
  Operation operation;
  int argumentCount;
  int firstName;  // where the files, prefix and suffix begin, after the options
  const char* countMessage;
  unsigned writtenNames;  // bit i: the i-th name is a file the operation writes under that name
};

// Example: -t needs argv[0] through argv[7], with -fXXX, -t, -wN and -hN before its three names at
// argv[5]; -i adds -cN, so its two names start at argv[6].
constexpr OperationEntry kOperations[] = {
    {'c', Operation::Convert, 5, 3, "Must specify exactly 2 filenames", 0b10},
    {'s', Operation::SplitAlpha, 6, 3, "Must specify exactly 3 filenames", 0b110},
    {'j', Operation::JoinAlpha, 6, 3, "Must specify exactly 3 filenames", 0b100},
    {'m', Operation::SplitPages, 6, 3, "Must specify 1 filename, a prefix, and a suffix", 0},
    {'a', Operation::AppendPage, 5, 3, "Must specify exactly 2 filenames", 0b1},
    {'t', Operation::SplitTiles, 8, 5, "Must specify 1 filename, a prefix, and a suffix", 0},
    {'i', Operation::InsertTile, 8, 6, "Must specify exactly 2 filenames", 0b1},
};

// "-" names standard output to most tools, and no image is written there: a
// file of that name would be a surprise.
bool writesToDash(const OperationEntry& entry, const std::vector<std::string>& names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Bit i of the mask guards names[i]: Convert's 0b10 rejects an output named "-", but not an
    // input of that name.
    if ((entry.writtenNames >> i & 1U) != 0 && names[i] == "-") return true;
  }
  return false;
}

bool asksForDetails(const char* argument) {
  return std::strcmp(argument, "-?") == 0 || std::strcmp(argument, "-h") == 0 ||
         std::strcmp(argument, "--help") == 0;
}

const OperationEntry* findOperation(const char* option) {
  if (option[0] != '-') return nullptr;
  for (const OperationEntry& entry : kOperations) {
    // Only the character after the dash is compared; Convert's extension is checked by the caller.
    if (option[1] == entry.letter) return &entry;
  }
  return nullptr;
}

// "-fpng" style: a dash, the letter, and exactly three characters of extension.
bool isFormatOption(const char* option, char letter) {
  return std::strlen(option) == 5 && option[0] == '-' && option[1] == letter;
}

bool startsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

Decision answer(Decision::Kind kind) {
  Decision decision;
  decision.kind = kind;
  return decision;
}

Decision usage(const char* message) {
  Decision decision = answer(Decision::Kind::Usage);
  decision.message = message;
  return decision;
}

}  // namespace

FREE_IMAGE_FORMAT parseFormat(const char* text) {
  for (const FormatEntry& entry : kFormats) {
    if (std::strncmp(text, entry.extension, 3) == 0) return entry.format;
  }
  return FIF_UNKNOWN;
}

int parseOptionValue(const char* option) {
  const long value = std::strtol(option + 2, nullptr, 10);
  // Where long is 64 bits, "-w99999999999" is clamped to INT_MAX here instead of wrapping.
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

Decision checkCommandLine(int argc, char** argv) {
  if (argc < 2) return usage(nullptr);
  if (asksForDetails(argv[1])) return answer(Decision::Kind::Details);
  // Like -?, a question about the tool rather than a job: whatever follows
  // it is not looked at.
  if (std::strcmp(argv[1], "--version") == 0) return answer(Decision::Kind::Version);
  if (!isFormatOption(argv[1], 'f')) return usage("Must specify -f as first parameter");

  Command command;
  // isFormatOption has already checked the length, so the three characters after -f are the
  // extension.
  command.source = parseFormat(argv[1] + 2);
  if (command.source == FIF_UNKNOWN) return usage("Invalid file type specified for -f");

  const OperationEntry* entry = argc >= 3 ? findOperation(argv[2]) : nullptr;
  if (entry == nullptr) return usage("Must specify one of -c, -s, -j, -m, -a, -t, or -i");
  command.operation = entry->operation;

  if (command.operation == Operation::Convert) {
    if (!isFormatOption(argv[2], 'c')) return usage("Must specify file type for -c");
    command.target = parseFormat(argv[2] + 2);
    if (command.target == FIF_UNKNOWN) return usage("Invalid file type specified for -c");
  }

  const bool tiled =
      command.operation == Operation::SplitTiles || command.operation == Operation::InsertTile;
  if (tiled) {
    // The argc test comes first because argv[3] and argv[4] exist only when argc is at least 5.
    if (argc < 5 || !startsWith(argv[3], "-w") || !startsWith(argv[4], "-h")) {
      return usage("Must specify tile width and height (-w and -h)");
    }
    command.tileWidth = parseOptionValue(argv[3]);
    command.tileHeight = parseOptionValue(argv[4]);
    // "-w" alone or "-wabc" parses as 0 and fails here, as does any negative value.
    if (command.tileWidth < 1 || command.tileHeight < 1) {
      return usage("Invalid width or height value specified for -w or -h");
    }
  }

  if (command.operation == Operation::InsertTile) {
    if (argc < 6 || !startsWith(argv[5], "-c")) return usage("Must specify tile columns (-c)");
    command.maxColumns = parseOptionValue(argv[5]);
    // -c0 is accepted and means no column limit.
    if (command.maxColumns < 0) return usage("Invalid colums value specified for -c");
  }

  // The count is checked only after the options, so a line with a bad option reports that option
  // and not the count.
  if (argc != entry->argumentCount) return usage(entry->countMessage);
  // Example: imbrix -fpng -ctga in.png out.tga has argc 5, and names becomes in.png and out.tga.
  command.names.assign(argv + entry->firstName, argv + argc);
  if (writesToDash(*entry, command.names)) {
    return usage("Must specify an output filename other than -");
  }

  Decision run;
  run.kind = Decision::Kind::Run;
  run.command = command;
  return run;
}

}  // namespace imbrix
