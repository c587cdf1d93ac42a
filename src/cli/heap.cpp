#include "cli/heap.h"

#include <malloc.h>

namespace imbrix {

// Every PNG save builds and drops a deflate state of about 256 KiB. With the
// allocator's default threshold of 128 KiB the heap shrinks after each save
// and grows again for the next one: a tile split of thousands of files spent
// a sixth of its time in those system calls and the page faults after them.
// Only the tile split asks for this: in a run with a few saves the retained
// memory can add a few percent to a small peak, while the split's peak, its
// grid and one tile, does not grow (images of 128 KiB and more are mapped on
// their own and go back as soon as they are freed).
void keepFreedHeapMemory() {
  constexpr int kTrimThreshold = 64 << 20;
  mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
}

}  // namespace imbrix
