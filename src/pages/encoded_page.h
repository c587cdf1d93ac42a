#pragma once

#include <FreeImage.h>

#include "image/formats/byte_source.h"

namespace imbrix {

// An image as the library's writer for `format` encodes it, held in memory.
class EncodedPage {
 public:
  EncodedPage(FREE_IMAGE_FORMAT format, FIBITMAP* image, int flags);
  ~EncodedPage() { FreeImage_CloseMemory(memory_); }
  EncodedPage(const EncodedPage&) = delete;
  EncodedPage& operator=(const EncodedPage&) = delete;

  // False when the writer refused the image; it says why through the hook.
  bool encoded() const { return encoded_; }
  // The encoded bytes; valid while the page lives.
  MemorySource bytes() const;

 private:
  void completeTiff();

  FIMEMORY* memory_;
  bool encoded_;
};

}  // namespace imbrix
