#include "image/library/library_messages.h"

#include <set>
#include <string>
#include <vector>

#include "outcome/error_line.h"

namespace imbrix {

namespace {

// The reports kept back by the living LibraryMessageHold, if any.
std::vector<std::string>* heldLines = nullptr;

}  // namespace

void printLibraryMessage(const char* message, const char* fileName) {
  std::string line = message;
  if (fileName != nullptr) line += fileName;
  if (heldLines != nullptr) {
    heldLines->push_back(line);
    return;
  }
  // The library reports a damaged file once for every open and every page
  // lock, and libtiff repeats a line several times within one load: a caller
  // needs each report once.
  static std::set<std::string> printed;
  if (printed.insert(line).second) printErrorLine(line.c_str());
}

LibraryMessageHold::LibraryMessageHold() { heldLines = &lines_; }

LibraryMessageHold::~LibraryMessageHold() {
  if (heldLines == &lines_) heldLines = nullptr;
}

void LibraryMessageHold::release() {
  if (heldLines == &lines_) heldLines = nullptr;
  for (const std::string& line : lines_) printLibraryMessage(line.c_str());
  lines_.clear();
}

void DLL_CALLCONV onLibraryMessage(FREE_IMAGE_FORMAT /*format*/, const char* message) {
  printLibraryMessage(message);
}

}  // namespace imbrix
