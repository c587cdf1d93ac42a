#pragma once

#include "image/formats/byte_source.h"
#include "image/formats/splice.h"

namespace imbrix {

// Writes the pieces into `descriptor`, from its offset on; the descriptor
// stays the caller's. True only when every range lay inside the source and
// every write succeeded.
bool writeSplice(int descriptor, const ByteSource& source, const Splice& splice);

}  // namespace imbrix
