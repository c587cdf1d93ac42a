#pragma once

#include <FreeImage.h>

#include <cstddef>
#include <string>
#include <vector>

#include "admission/hostile_files.h"

namespace imbrix::test {

// The runs of the tool under valgrind's memcheck that the hostile set and
// the files of the reading tests go through.

// Every operation that reads `in` as its first input: a conversion to each
// format, and the page operations where the format holds pages.
std::vector<std::vector<std::string>> operationsOn(FREE_IMAGE_FORMAT format);

// The conversion to the file's own format, and the `index`-th of the other
// operations but the conversions, so that a list of files goes through them
// all.
std::vector<std::vector<std::string>> representativeOperations(FREE_IMAGE_FORMAT format,
                                                               std::size_t index);

// Whether IMBRIX_MEMCHECK_HOSTILE asks for every operation on every file.
bool wholeHostileSetAsked();

// What a file goes through: every operation when the whole set is asked,
// the representative two otherwise.
std::vector<std::vector<std::string>> memcheckedOperations(FREE_IMAGE_FORMAT format,
                                                           std::size_t index);

// Each of `operations` on a fresh copy of the file under memcheck: no
// memory error, and an exit code of 0 or 2.
void expectNoMemoryError(const HostileFile& file,
                         const std::vector<std::vector<std::string>>& operations);

}  // namespace imbrix::test
