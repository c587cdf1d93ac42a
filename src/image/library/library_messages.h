#pragma once

#include <FreeImage.h>

#include <string>
#include <vector>

namespace imbrix {

// FreeImage's output-message hook: every library report becomes an
// "Error: " line, printed the first time the run meets it, and the run goes on.
void DLL_CALLCONV onLibraryMessage(FREE_IMAGE_FORMAT format, const char* message);

// Prints a report of the library's, or one the tool gives in the library's
// words, as an "Error: " line unless the run has printed that line already.
// The text is never formatted by the library, whose 512-byte buffer a long
// file name overflows.
void printLibraryMessage(const char* message, const char* fileName = nullptr);

// While one lives, the library's reports made on its thread are kept back
// rather than printed: for an attempt that the caller mends when it fails,
// whose complaints would be "Error: " lines about nothing the user can act
// on, and for work done on another thread, whose reports the main thread
// prints in order. release() prints those kept as they would have been
// printed (into the hold it was made inside, if any); take() hands them
// over; the destructor drops them.
class LibraryMessageHold {
 public:
  LibraryMessageHold();
  ~LibraryMessageHold();
  LibraryMessageHold(const LibraryMessageHold&) = delete;
  LibraryMessageHold& operator=(const LibraryMessageHold&) = delete;

  void release();
  std::vector<std::string> take();

 private:
  void end();

  std::vector<std::string> lines_;
  std::vector<std::string>* outer_;
};

}  // namespace imbrix
