#pragma once

#include <FreeImage.h>

namespace imbrix {

// Writes `image` as a single-image file of `format` (flags 0) and returns
// whether it was written. The encoder writes into a temporary file beside the
// target, which is renamed over the target only once the file is complete, so
// a refused or failed save leaves whatever stood at `path` unchanged and no
// partial file behind. An existing target keeps its permission bits and owner,
// a new one gets the usual 0666 less the umask, and a symbolic link is written
// through and stays a link. A target that exists but is not a regular file (a
// device, a pipe) is written directly, as nothing could be renamed over it.
bool saveImage(FREE_IMAGE_FORMAT format, FIBITMAP* image, const char* path);

// The temporary file a save in progress is writing, or "" between saves; read
// by the fault handler, so it is a plain, always-terminated buffer.
const char* pendingTemporaryFile();
void notePendingTemporaryFile(const char* path);

}  // namespace imbrix
