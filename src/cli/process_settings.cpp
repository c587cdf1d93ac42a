#include "cli/process_settings.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cli/sanitizers.h"
#include "image/pixel_budget.h"

namespace imbrix {

namespace {

// The allocator keeps what a run frees and hands it out again. By default
// glibc gives freed memory back to the kernel (blocks of 128 KiB and more at
// once, the top of the heap above 128 KiB), and each first touch of a page
// taken back costs a fault: a page split of a thousand 256 x 256 pages spent
// nine tenths of its CPU on them, a tile split of thousands of PNG saves (each
// frees a deflate state of about 256 KiB) a sixth. Blocks up to the largest
// threshold glibc takes, 32 MiB, now come from the heap and stay there; larger
// bitmaps are still mapped on their own, used once and given back.
void keepFreedMemory() {
  constexpr int kKeptAbove = 32 << 20;
  constexpr int kTrimThreshold = 1 << 30;
  mallopt(M_MMAP_THRESHOLD, kKeptAbove);
  mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
}

// A generous share of physical memory: a backstop for allocations that no
// image header announces. The pixel budget, read after it, follows it.
void capAddressSpace() {
  if (underAddressSanitizer()) return;  // it reserves terabytes of shadow memory
  const std::uint64_t physical = physicalMemory();
  if (physical == UINT64_MAX) return;
  const rlim_t cap = shareOfPhysicalMemory(physical);
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur <= cap) return;
  limit.rlim_cur = cap;
  setrlimit(RLIMIT_AS, &limit);
}

constexpr const char kTunables[] = "GLIBC_TUNABLES";
constexpr const char kHugePages[] = "glibc.malloc.hugetlb=1";

bool kernelGivesHugePagesWhenAsked() {
  const int mode = open("/sys/kernel/mm/transparent_hugepage/enabled", O_RDONLY | O_CLOEXEC);
  if (mode < 0) return false;
  char text[128] = {};
  const ssize_t got = read(mode, text, sizeof text - 1);
  close(mode);
  return got > 0 && std::strstr(text, "[madvise]") != nullptr;
}

// A restart costs about what a small run does, so it is made only where the
// bitmaps will be large: for the operations that decode a whole input file
// into one image, when the inputs' sizes, which are known before they are
// opened, come to 4 MiB (a compressed file holds several times its size in
// pixels). The page operations are left out: their pages are small more
// often than not, -a of a large file decodes only the new page, and what
// they gain, the reuse of freed memory, needs no restart.
bool inputsAreLarge(const Command& command) {
  constexpr std::uint64_t kLarge = std::uint64_t{4} << 20;
  if (command.operation == Operation::SplitPages || command.operation == Operation::AppendPage) {
    return false;
  }
  const bool secondIsInput =
      command.operation == Operation::JoinAlpha || command.operation == Operation::InsertTile;
  std::uint64_t total = 0;
  for (size_t i = 0; i < (secondIsInput ? 2U : 1U) && i < command.names.size(); ++i) {
    struct stat info;
    if (stat(command.names[i].c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
      total += static_cast<std::uint64_t>(info.st_size);
    }
  }
  return total >= kLarge;
}

// The tunable already set (by the restart, or by the user), or a run under
// valgrind, whose tool would not follow the restarted program.
bool restartWanted() {
  const char* tunables = std::getenv(kTunables);
  if (tunables != nullptr && std::strstr(tunables, "glibc.malloc.hugetlb") != nullptr) return false;
  const char* preloaded = std::getenv("LD_PRELOAD");
  return preloaded == nullptr || std::strstr(preloaded, "vgpreload") == nullptr;
}

}  // namespace

void restartWithHugePagesIfOffered(const Command& command, char** argv) {
  if (underAddressSanitizer() || !restartWanted() || !inputsAreLarge(command) ||
      !kernelGivesHugePagesWhenAsked()) {
    return;
  }
  const char* before = std::getenv(kTunables);
  const std::string kept = before != nullptr ? before : "";
  const std::string tunables = kept.empty() ? kHugePages : kept + ":" + kHugePages;
  if (setenv(kTunables, tunables.c_str(), 1) != 0) return;
  execv("/proc/self/exe", argv);
  // No restart: the run goes on as it is.
  if (before != nullptr) {
    setenv(kTunables, kept.c_str(), 1);
  } else {
    unsetenv(kTunables);
  }
}

void applyProcessSettings() {
  capAddressSpace();
  settlePixelBudget();
  keepFreedMemory();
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
