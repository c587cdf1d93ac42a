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
};

constexpr OperationEntry kOperations[] = {
    {'c', Operation::Convert, 5, 3, "Must specify exactly 2 filenames"},
    {'s', Operation::SplitAlpha, 6, 3, "Must specify exactly 3 filenames"},
    {'j', Operation::JoinAlpha, 6, 3, "Must specify exactly 3 filenames"},
    {'m', Operation::SplitPages, 6, 3, "Must specify 1 filename, a prefix, and a suffix"},
    {'a', Operation::AppendPage, 5, 3, "Must specify exactly 2 filenames"},
    {'t', Operation::SplitTiles, 8, 5, "Must specify 1 filename, a prefix, and a suffix"},
    {'i', Operation::InsertTile, 8, 6, "Must specify exactly 2 filenames"},
};

const OperationEntry* findOperation(const char* option) {
  if (option[0] != '-') return nullptr;
  for (const OperationEntry& entry : kOperations) {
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
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

Decision checkCommandLine(int argc, char** argv) {
  if (argc < 2) return usage(nullptr);
  if (std::strcmp(argv[1], "-?") == 0) return answer(Decision::Kind::Details);
  // Like -?, a question about the tool rather than a job: whatever follows
  // it is not looked at.
  if (std::strcmp(argv[1], "--version") == 0) return answer(Decision::Kind::Version);
  if (!isFormatOption(argv[1], 'f')) return usage("Must specify -f as first parameter");

  Command command;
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
    if (argc < 5 || !startsWith(argv[3], "-w") || !startsWith(argv[4], "-h")) {
      return usage("Must specify tile width and height (-w and -h)");
    }
    command.tileWidth = parseOptionValue(argv[3]);
    command.tileHeight = parseOptionValue(argv[4]);
    if (command.tileWidth < 1 || command.tileHeight < 1) {
      return usage("Invalid width or height value specified for -w or -h");
    }
  }

  if (command.operation == Operation::InsertTile) {
    if (argc < 6 || !startsWith(argv[5], "-c")) return usage("Must specify tile columns (-c)");
    command.maxColumns = parseOptionValue(argv[5]);
    if (command.maxColumns < 0) return usage("Invalid colums value specified for -c");
  }

  if (argc != entry->argumentCount) return usage(entry->countMessage);
  command.names.assign(argv + entry->firstName, argv + argc);

  Decision run;
  run.kind = Decision::Kind::Run;
  run.command = command;
  return run;
}

}  // namespace imbrix
