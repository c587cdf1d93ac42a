#pragma once

namespace imbrix {

// Keeps memory freed at the top of the heap for the next allocation instead
// of handing it back to the system at once.
void keepFreedHeapMemory();

}  // namespace imbrix
