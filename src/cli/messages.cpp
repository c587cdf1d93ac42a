/*
 * Holds the usage and details texts and the functions that print them, or print an error line, and
 * then end the process. Each function ends with std::exit, which flushes standard output but
 * unwinds no stack, so a caller's local objects are never destroyed.
 */
#include "cli/messages.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "outcome/error_line.h"
#include "outcome/exit_code.h"

namespace imbrix {

namespace {

// Printed to standard output before any error line, so the reason for the refusal is the last
// thing shown.
constexpr const char kUsageText[] =
    "\n"
    "Imbrix v2.1 Usage:\n"
    "\n"
    "To convert from one format to another:\n"
    "\timbrix -f(ext) -c(ext) from_filename to_filename\n"
    "\n"
    "To split a 32bpp image into a 24bpp image and an 8bpp image:\n"
    "\timbrix -f(ext) -s 32bpp_filename 24bpp_filename 8bpp_filename\n"
    "To join a 24bpp image and an 8bpp image to form a 32bpp image:\n"
    "\timbrix -f(ext) -j 24bpp_filename 8bpp_filename 32bpp_filename\n"
    "\n"
    "To split a multipage image into one singlepage file per page:\n"
    "\timbrix -f(ext) -m multipage_filename file_prefix file_suffix\n"
    "To append a singlepage image to a multipage image:\n"
    "\timbrix -f(ext) -a multipage_filename singlepage_filename\n"
    "\n"
    "To split a tiled image into one smaller image per tile:\n"
    "\timbrix -f(ext) -t -w# -h# tiled_filename file_prefix file_suffix\n"
    "To insert a single tile into a tiled image:\n"
    "\timbrix -f(ext) -i -w# -h# -c# tiled_filename singletile_filename\n"
    "\n"
    "More details:\n"
    "\timbrix -?\n";

// Shown alone by printDetails, without the usage text above it.
constexpr const char kDetailsText[] =
    "\n"
    "(ext) must be one of png, tga, tif, bmp, or ico\n"
    "Multipage images can mean multiple images in a single file like tiffs,\n"
    "\tmultiple image sizes and color depths like icons, or even animations.\n"
    "For -m the files created will be named with the prefix and suffix around\n"
    "\tthe string (page#)-(width)x(height)-(bpp)\n"
    "For -t the string is just (page#)\n"
    "-w# -h# specify the width and height of a single tile from the larger image\n"
    "For -i the -c# parameter specifies the maximum number of tile columns.\n"
    "\tSpecify -c0 for infinite, thus placing all tiles on the first row.\n"
    "\t-c# only prevents the larger image from getting wider by making it\n"
    "\ttaller instead, if no blank spot on the bottom row can be found. A tile\n"
    "\tcould still be inserted on the last row but past the -c# tvalue if the\n"
    "\tlarger image was already wide enough.\n";

}  // namespace

// A null message prints the usage text only. Either way the exit code is kExitUsage, which lets a
// script tell a bad command line apart from a failed operation (kExitFailed).
void printUsage(const char* message) {
  std::fputs(kUsageText, stdout);
  if (message != nullptr) std::printf("\nError: %s\n", message);
  std::exit(kExitUsage);
}

void printDetails() {
  std::fputs(kDetailsText, stdout);
  std::exit(kExitUsage);
}

// A null fileName, the default, is passed to printErrorLine as it is.
void fail(const char* message, const char* fileName) {
  printErrorLine(message, fileName);
  std::exit(kExitFailed);
}

// The string's buffer stays valid for the whole call, since the call it makes never returns.
void fail(const char* message, const std::string& fileName) { fail(message, fileName.c_str()); }

}  // namespace imbrix
