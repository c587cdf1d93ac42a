#pragma once

namespace imbrix {

// Makes sure the dynamic linker has resolved every symbol of every library
// before the batch forks its jobs: when it has not, the process starts itself
// again with LD_BIND_NOW set, which it then clears. Returns only in the
// process that is bound eagerly, or when starting again is not possible.
void bindSymbolsEagerly(char** argv);

}  // namespace imbrix
