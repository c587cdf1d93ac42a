#pragma once

#include <FreeImage.h>

#include <functional>
#include <string>

#include "image/files/replacement.h"
#include "image/held_reports.h"
#include "image/formats/byte_source.h"
#include "image/formats/splice.h"

namespace imbrix {

// What a PNG file of a 32-bit image whose alpha is 255 everywhere holds: RGB,
// as the library's writer makes it, or RGBA, so that it reads back at the
// depth it was written from (the tiles and the grid of a 32-bit sheet).
enum class OpaqueAlpha { Dropped, Kept };

// Writes `image` as a single-image file of `format` (flags 0) and returns
// whether it was written. The encoder writes into a Replacement, which
// reaches `path` only once the file is complete, so a refused or failed save
// leaves whatever stood there unchanged and no partial file behind.
bool saveImage(FREE_IMAGE_FORMAT format, FIBITMAP* image, const char* path,
               Durability durability = Durability::Ordinary,
               OpaqueAlpha alpha = OpaqueAlpha::Dropped);

// What saveImage writes, encoded before the name it is saved under is known:
// into an unnamed file in the folder of `nameInFolder` where it takes one, so that the
// save then only gives it its name, else into memory. Made on any thread,
// several at once; saved on one thread, in the order the files are to
// appear. The library's reports of the encode wait for the save.
class PendingSave {
 public:
  PendingSave(const std::string& nameInFolder, FREE_IMAGE_FORMAT format, FIBITMAP* image,
              OpaqueAlpha alpha);
  PendingSave(const PendingSave&) = delete;
  PendingSave& operator=(const PendingSave&) = delete;

  // False when the encoder refused the image or a write failed: the image is
  // then to be saved by saveImage, as if no attempt had been made.
  bool encoded() const { return encoded_; }

  // Prints the encode's reports and saves the file under `path`, a name in
  // the same folder, as saveImage would save it; false as saveImage would be.
  bool saveAs(const std::string& path);

 private:
  Replacement file_;
  Bytes memory_;  // the content, where the folder took no unnamed file
  HeldReports reports_;
  bool encoded_ = false;
};

// Writes a file whose content `writeContent` puts into the descriptor it is
// given (false when it could not), the way every file of the tool is saved:
// through a Replacement, reaching `path` only once complete.
bool saveFile(const char* path, const std::function<bool(int)>& writeContent,
              Durability durability = Durability::Ordinary);

// Writes a new file at `path` from the pieces, the way every file of the
// tool is saved (saveFile).
bool saveSplice(const char* path, const ByteSource& source, const Splice& splice);

// An image as the library's writer for `format` encodes it, encoded as
// saveImage encodes a file, held in memory until it is joined to other bytes.
class EncodedPage {
 public:
  EncodedPage(FREE_IMAGE_FORMAT format, FIBITMAP* image, int flags);

  // False when the writer refused the image; it says why through the hook.
  bool encoded() const { return encoded_; }
  // The encoded bytes, none when the writer refused the image; valid while
  // the page lives.
  MemorySource bytes() const;

 private:
  Bytes bytes_;
  bool encoded_ = false;
};

}  // namespace imbrix
