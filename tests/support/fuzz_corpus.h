#pragma once

#include <vector>

#include "admission/hostile_files.h"

namespace imbrix::test {

// The inputs kept from fuzz campaigns under tests/fuzz/corpus/TARGET/, each
// as the file its target writes for the tool to read: the option bytes taken
// off, the format they pick. Named TARGET/FILE.
const std::vector<HostileFile>& keptFuzzCorpus();

}  // namespace imbrix::test
