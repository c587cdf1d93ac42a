#pragma once

#include <functional>

#include "image/formats/byte_source.h"
#include "image/formats/splice.h"
#include "image/input_file.h"

namespace imbrix {

// Grows the file `former` was read from, in place, through the descriptor it
// was read and locked through, so that it keeps its inode, its links, owner,
// mode and extended attributes: `appended` is written after its end and put
// on the disk, then the one small write `link` over the file's own bytes
// makes it part of the content, and is put on the disk in turn. `holds`
// judges the file as it then is; when it does not hold, or anything fails on
// the way, the former bytes are put back and the file cut to its former
// length. Interrupts wait until it is done. A run killed on the way leaves
// the former content, whole, with at most unreferenced bytes after its end,
// or the new one. False when the file was not grown, also when the user may
// not write it. The file is reported written once grown.
bool appendInPlace(const InputFile& former, const Bytes& appended, const ByteEdit& link,
                   const std::function<bool(const ByteSource&)>& holds);

}  // namespace imbrix
