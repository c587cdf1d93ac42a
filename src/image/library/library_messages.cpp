#include "image/library/library_messages.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "outcome/error_line.h"

namespace imbrix {

namespace {

// The reports kept back by the innermost living LibraryMessageHold of the
// thread, if any.
thread_local std::vector<std::string>* heldLines = nullptr;

}  // namespace

void printLibraryMessage(const char* message, const char* fileName) {
  std::string line = message;
  if (fileName != nullptr) line += fileName;
  if (heldLines != nullptr) {
    heldLines->push_back(line);
    return;
  }
  // The library reads a file's header when its declared size is judged and
  // again with its pixels, and may meet the same damage in every page of a
  // split, and libtiff repeats a line several times within one load: a
  // caller needs each report once.
  static std::set<std::string> printed;
  if (printed.insert(line).second) printErrorLine(line.c_str());
}

LibraryMessageHold::LibraryMessageHold() : outer_(heldLines) { heldLines = &lines_; }

LibraryMessageHold::~LibraryMessageHold() { end(); }

void LibraryMessageHold::end() {
  if (heldLines == &lines_) heldLines = outer_;
}

void LibraryMessageHold::release() {
  end();
  for (const std::string& line : lines_) printLibraryMessage(line.c_str());
  lines_.clear();
}

std::vector<std::string> LibraryMessageHold::take() {
  end();
  return std::move(lines_);
}

void DLL_CALLCONV onLibraryMessage(FREE_IMAGE_FORMAT /*format*/, const char* message) {
  printLibraryMessage(message);
}

}  // namespace imbrix
