#include "harness.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "image/library/library_messages.h"
#include "image/library/tiff_messages.h"

namespace imbrix::fuzz {

namespace {

// Under IMBRIX_FUZZ_SCRATCH when run.sh sets it, else in memory where
// possible.
std::string makePrivateFolder() {
  const char* chosen = std::getenv("IMBRIX_FUZZ_SCRATCH");
  for (const char* base : {chosen != nullptr ? chosen : "/dev/shm", "/tmp"}) {
    std::string pattern = std::string(base) + "/imbrix-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) return pattern;
  }
  throw std::runtime_error("no scratch folder");
}

}  // namespace

Format formatAt(unsigned selector) { return test::kFormatNames[selector % kFormatCount]; }

unsigned FuzzInput::takeByte() {
  if (size_ == 0) return 0;
  --size_;
  return *data_++;
}

ScratchFolder& ScratchFolder::instance() {
  static ScratchFolder folder;
  return folder;
}

ScratchFolder::ScratchFolder() : folder_(makePrivateFolder()) {}

ScratchFolder::~ScratchFolder() {
  clear();
  rmdir(folder_.c_str());
}

namespace {

void writeBytes(const std::string& file, const FuzzInput& input) {
  std::FILE* stream = std::fopen(file.c_str(), "wb");
  if (stream == nullptr) throw std::runtime_error("cannot write " + file);
  std::fwrite(input.rest(), 1, input.restSize(), stream);
  std::fclose(stream);
}

// With IMBRIX_FUZZ_TRAIL naming a folder, the last kTrailLength input files
// are kept there as trail-NN.EXT: a fault that an earlier input prepared
// (heap memory written after it was freed, seen by ASan only later) can then
// be traced by running the tool under valgrind on each of them.
constexpr unsigned kTrailLength = 64;

void keepInTrail(const Format& format, const FuzzInput& input) {
  static const char* const trail = std::getenv("IMBRIX_FUZZ_TRAIL");
  static unsigned next = 0;
  if (trail == nullptr) return;
  const unsigned slot = next++ % kTrailLength;
  writeBytes(std::string(trail) + "/trail-" + std::to_string(slot) + "." + format.extension, input);
}

}  // namespace

std::string ScratchFolder::writeInput(const Format& format, const FuzzInput& input) const {
  const std::string file = path(std::string("input.") + format.extension);
  writeBytes(file, input);
  keepInTrail(format, input);
  return file;
}

void ScratchFolder::clear() const {
  DIR* folder = opendir(folder_.c_str());
  if (folder == nullptr) return;
  while (const dirent* entry = readdir(folder)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") unlink(path(name).c_str());
  }
  closedir(folder);
}

}  // namespace imbrix::fuzz

// The library set up as the tool's runCommand does it, less the fault
// handlers and the address-space cap: the sanitizers must see every fault.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FreeImage_Initialise(FALSE);
  FreeImage_SetOutputMessage(imbrix::onLibraryMessage);
  imbrix::installTiffMessageHandlers();
  return 0;
}
