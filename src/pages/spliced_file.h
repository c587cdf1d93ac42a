#pragma once

#include "image/formats/byte_source.h"
#include "image/formats/splice.h"

namespace imbrix {

// Writes the pieces into `descriptor` and closes it. True only when every
// range lay inside the source and every write and the close succeeded.
bool writeSplice(int descriptor, const ByteSource& source, const Splice& splice);

// Writes a new file at `path` from the pieces, the way every file of the
// tool is saved (saveFile).
bool saveSplice(const char* path, const ByteSource& source, const Splice& splice);

}  // namespace imbrix
