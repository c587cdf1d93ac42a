#include "cli/process_settings.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include "cli/sanitizers.h"

namespace imbrix {

namespace {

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

// A generous share of physical memory: a backstop for allocations that no
// image header announces.
void capAddressSpace() {
  if (underAddressSanitizer()) return;  // it reserves terabytes of shadow memory
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return;
  const rlim_t physical = static_cast<rlim_t>(pages) * static_cast<rlim_t>(pageSize);
  const rlim_t floor = rlim_t{4} << 30;
  const rlim_t cap = physical / 2 > floor ? physical / 2 : floor;
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur <= cap) return;
  limit.rlim_cur = cap;
  setrlimit(RLIMIT_AS, &limit);
}

}  // namespace

void applyProcessSettings(Operation operation) {
  capAddressSpace();
  // Thousands of small saves in a row.
  if (operation == Operation::SplitTiles) keepFreedHeapMemory();
}

void quietStandardError() {
  const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (nowhere < 0) return;
  if (nowhere != STDERR_FILENO) {
    dup2(nowhere, STDERR_FILENO);
    close(nowhere);
  }
}

}  // namespace imbrix
