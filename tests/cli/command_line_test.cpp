/*
 * Tests checkCommandLine on argument vectors: for rejected lines, the exact usage message from the
 * first check that fails; for help and version options, the kind of decision they give; and for
 * accepted lines, the operation, formats, tile sizes and names the command carries. The helper
 * puts the program name in front and builds a null-ended argv, so each case lists only the
 * arguments after it. parseFormat and parseOptionValue are also checked on their own: formats by
 * exact, case-sensitive name, option values as numbers read after the option letters.
 */
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>
#include <vector>

namespace imbrix {
namespace {

// The vector is taken by value so argv can point into its strings' buffers, which stay valid
// because the vector outlives the call. argc counts the inserted program name but not the trailing
// null, as for a real process.
Decision check(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "imbrix");
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return checkCommandLine(static_cast<int>(arguments.size()), argv.data());
}

struct UsageCase {
  std::vector<std::string> arguments;
  const char* message;  // nullptr: the bare usage text
};

// Shows a case as its command line in test names and failure reports.
void PrintTo(const UsageCase& usageCase, std::ostream* out) {
  // Each argument is followed by a space, so {"-fpng", "-cpng"} shows as "-fpng -cpng " and the
  // empty case prints nothing.
  for (const std::string& argument : usageCase.arguments) *out << argument << ' ';
}

class UsageErrors : public ::testing::TestWithParam<UsageCase> {};

// Kind and exact text must both match, so a line that breaks two rules proves which check comes
// first: {"-fpng", "-cjpg", "a"} gets the -c file type message, not the two-filenames one.
TEST_P(UsageErrors, FirstFailingCheckDecides) {
  const Decision decision = check(GetParam().arguments);
  ASSERT_EQ(decision.kind, Decision::Kind::Usage);
  // With no message expected, the decision must carry none; otherwise the ASSERT_NE ends the case
  // on a missing message before any text is compared.
  if (GetParam().message == nullptr) {
    EXPECT_EQ(decision.message, nullptr);
  } else {
    ASSERT_NE(decision.message, nullptr);
    EXPECT_STREQ(decision.message, GetParam().message);
  }
}

// Among these, "s" and a bare "-" do not count as an operation; "-h16" given before "-w16" reports
// missing width and height; a -c value of -1 under -i is refused, and "-" is refused as any name
// the operation writes.
INSTANTIATE_TEST_SUITE_P(
    CheckOrder, UsageErrors,
    ::testing::Values(
        UsageCase{{}, nullptr}, UsageCase{{"-f", "png"}, "Must specify -f as first parameter"},
        UsageCase{{"-ftiff", "-c", "a", "b"}, "Must specify -f as first parameter"},
        UsageCase{{"-xpng", "-cpng", "a", "b"}, "Must specify -f as first parameter"},
        UsageCase{{"-fPNG", "-cpng", "a", "b"}, "Invalid file type specified for -f"},
        UsageCase{{"-fjpg", "-cpng", "a", "b"}, "Invalid file type specified for -f"},
        UsageCase{{"-fpng"}, "Must specify one of -c, -s, -j, -m, -a, -t, or -i"},
        UsageCase{{"-fpng", "-x", "a", "b"}, "Must specify one of -c, -s, -j, -m, -a, -t, or -i"},
        UsageCase{{"-fpng", "s", "a", "b", "c"},
                  "Must specify one of -c, -s, -j, -m, -a, -t, or -i"},
        UsageCase{{"-fpng", "-", "a", "b"}, "Must specify one of -c, -s, -j, -m, -a, -t, or -i"},
        UsageCase{{"-fpng", "-c", "a", "b"}, "Must specify file type for -c"},
        UsageCase{{"-fpng", "-cjpeg", "a", "b"}, "Must specify file type for -c"},
        UsageCase{{"-fpng", "-cjpg", "a", "b"}, "Invalid file type specified for -c"},
        UsageCase{{"-fpng", "-cpng", "a"}, "Must specify exactly 2 filenames"},
        UsageCase{{"-fpng", "-cjpg", "a"}, "Invalid file type specified for -c"},
        UsageCase{{"-fpng", "-t", "-w16", "-h0", "in", "p", "s"},
                  "Invalid width or height value specified for -w or -h"},
        UsageCase{{"-fpng", "-t", "-w-3", "-h16", "in", "p", "s"},
                  "Invalid width or height value specified for -w or -h"},
        UsageCase{{"-fpng", "-t", "-h16", "-w16", "in", "p", "s"},
                  "Must specify tile width and height (-w and -h)"},
        UsageCase{{"-fpng", "-t", "-w16"}, "Must specify tile width and height (-w and -h)"},
        UsageCase{{"-fpng", "-t", "-w16", "-h16", "in", "p"},
                  "Must specify 1 filename, a prefix, and a suffix"},
        UsageCase{{"-fpng", "-i", "-w16", "-h16", "-c-1", "grid", "tile"},
                  "Invalid colums value specified for -c"},
        UsageCase{{"-fpng", "-i", "-w16", "-h16", "grid", "tile"},
                  "Must specify tile columns (-c)"},
        UsageCase{{"-fpng", "-i", "-w16", "-h16"}, "Must specify tile columns (-c)"},
        UsageCase{{"-fpng", "-i", "-w16", "-h16", "-c2", "grid"},
                  "Must specify exactly 2 filenames"},
        UsageCase{{"-fpng", "-s", "a", "b"}, "Must specify exactly 3 filenames"},
        UsageCase{{"-fpng", "-j", "a", "b", "c", "d"}, "Must specify exactly 3 filenames"},
        UsageCase{{"-fpng", "-m", "a", "b"}, "Must specify 1 filename, a prefix, and a suffix"},
        UsageCase{{"-fpng", "-a", "a"}, "Must specify exactly 2 filenames"},
        UsageCase{{"-fpng", "-cpng", "-"}, "Must specify exactly 2 filenames"},
        UsageCase{{"-fpng", "-cpng", "a", "-"}, "Must specify an output filename other than -"},
        UsageCase{{"-fpng", "-s", "a", "-", "c"}, "Must specify an output filename other than -"},
        UsageCase{{"-fpng", "-s", "a", "b", "-"}, "Must specify an output filename other than -"},
        UsageCase{{"-fpng", "-j", "a", "b", "-"}, "Must specify an output filename other than -"},
        UsageCase{{"-ftif", "-a", "-", "page"}, "Must specify an output filename other than -"},
        UsageCase{{"-fpng", "-i", "-w16", "-h16", "-c2", "-", "tile"},
                  "Must specify an output filename other than -"}),
    [](const ::testing::TestParamInfo<UsageCase>& param) {
      // Names come from the position in the list, so Line0 is the empty command line, and
      // inserting a case renumbers every case after it.
      return "Line" + std::to_string(param.index);
    });

TEST(CommandLine, HelpOptionsAskForDetailsWhateverFollows) {
  // Any of the three spellings as the first argument yields Details, even when followed by
  // arguments that would fail a check.
  for (const char* help : {"-?", "-h", "--help"}) {
    SCOPED_TRACE(help);
    EXPECT_EQ(check({help}).kind, Decision::Kind::Details);
    EXPECT_EQ(check({help, "-fpng", "-cjpg"}).kind, Decision::Kind::Details);
  }
  // Near spellings are not help options; they fall through to the first check and fail it as a
  // missing -f.
  for (const char* near : {"-?x", "-hx", "--help=all", "--hel", "-H"}) {
    SCOPED_TRACE(near);
    EXPECT_EQ(check({near}).message, std::string("Must specify -f as first parameter"));
  }
}

// Only a name the operation writes under that very name: an input, a
// prefix or a suffix may be "-".
TEST(CommandLine, DashIsRefusedAsAnOutputOnly) {
  // Each line passes every check; "./-" names a file called "-" through a path, so it is accepted
  // as an output.
  const std::vector<std::string> accepted[] = {
      {"-fpng", "-cpng", "-", "out.png"},
      {"-fpng", "-s", "-", "b", "c"},
      {"-fpng", "-j", "-", "-", "c"},
      {"-ftif", "-a", "m.tif", "-"},
      {"-ftif", "-m", "-", "-", "-"},
      {"-fpng", "-t", "-w16", "-h16", "-", "-", "-"},
      {"-fpng", "-i", "-w16", "-h16", "-c2", "grid", "-"},
      {"-fpng", "-cpng", "in", "./-"},
  };
  for (const std::vector<std::string>& arguments : accepted) {
    // The operation argument and the output name are enough to tell which line failed.
    EXPECT_EQ(check(arguments).kind, Decision::Kind::Run) << arguments[1] << " " << arguments.back();
  }
}

TEST(CommandLine, VersionIsAskedForByTheFirstArgumentAloneWhateverFollows) {
  EXPECT_EQ(check({"--version"}).kind, Decision::Kind::Version);
  EXPECT_EQ(check({"--version", "-fpng", "-cjpg"}).kind, Decision::Kind::Version);
  // Only the first argument can ask for the version; after -f, "--version" is read as the
  // operation and refused.
  EXPECT_EQ(check({"-fpng", "--version"}).message,
            std::string("Must specify one of -c, -s, -j, -m, -a, -t, or -i"));
  EXPECT_EQ(check({"--versio"}).message, std::string("Must specify -f as first parameter"));
  EXPECT_EQ(check({"-version"}).message, std::string("Must specify -f as first parameter"));
}

TEST(CommandLine, AcceptedCommandsCarryTheirValues) {
  Decision convert = check({"-ftga", "-cpng", "in.tga", "out.png"});
  ASSERT_EQ(convert.kind, Decision::Kind::Run);
  EXPECT_EQ(convert.command.operation, Operation::Convert);
  EXPECT_EQ(convert.command.source, FIF_TARGA);
  EXPECT_EQ(convert.command.target, FIF_PNG);
  EXPECT_EQ(convert.command.names, (std::vector<std::string>{"in.tga", "out.png"}));

  Decision split = check({"-fpng", "-sxyz", "a", "b", "c"});
  ASSERT_EQ(split.kind, Decision::Kind::Run);
  EXPECT_EQ(split.command.operation, Operation::SplitAlpha);
  EXPECT_EQ(split.command.names, (std::vector<std::string>{"a", "b", "c"}));

  // "-w32px" gives 32 and "-h 16" gives 16, the text after the number being ignored; "-cx" gives 0
  // columns and is still accepted, unlike -1.
  Decision insert = check({"-fico", "-i", "-w32px", "-h 16", "-cx", "grid", "tile"});
  ASSERT_EQ(insert.kind, Decision::Kind::Run);
  EXPECT_EQ(insert.command.operation, Operation::InsertTile);
  EXPECT_EQ(insert.command.source, FIF_ICO);
  EXPECT_EQ(insert.command.tileWidth, 32);
  EXPECT_EQ(insert.command.tileHeight, 16);
  EXPECT_EQ(insert.command.maxColumns, 0);
  EXPECT_EQ(insert.command.names, (std::vector<std::string>{"grid", "tile"}));
}

TEST(CommandLine, FormatTableIsExactAndCaseSensitive) {
  EXPECT_EQ(parseFormat("png"), FIF_PNG);
  EXPECT_EQ(parseFormat("tga"), FIF_TARGA);
  EXPECT_EQ(parseFormat("tif"), FIF_TIFF);
  EXPECT_EQ(parseFormat("bmp"), FIF_BMP);
  EXPECT_EQ(parseFormat("ico"), FIF_ICO);
  EXPECT_EQ(parseFormat("Png"), FIF_UNKNOWN);
  EXPECT_EQ(parseFormat("gif"), FIF_UNKNOWN);
}

TEST(CommandLine, OptionValuesParseLikeStrtolAndClampToInt) {
  // Reading starts after the two option characters: "-w" alone gives 0, leading spaces and a sign
  // are allowed, trailing text is dropped, and values beyond int clamp to INT_MAX or INT_MIN.
  EXPECT_EQ(parseOptionValue("-w32"), 32);
  EXPECT_EQ(parseOptionValue("-w32px"), 32);
  EXPECT_EQ(parseOptionValue("-w"), 0);
  EXPECT_EQ(parseOptionValue("-w  +7"), 7);
  EXPECT_EQ(parseOptionValue("-c-1"), -1);
  EXPECT_EQ(parseOptionValue("-w99999999999"), INT_MAX);
  EXPECT_EQ(parseOptionValue("-w-99999999999999999999999"), INT_MIN);
}

}  // namespace
}  // namespace imbrix
