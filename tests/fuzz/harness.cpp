#include "harness.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "cli/messages.h"
#include "image/tiff_messages.h"

namespace imbrix::fuzz {

namespace {

constexpr Format kFormats[kFormatCount] = {
    {FIF_PNG, "png"}, {FIF_TARGA, "tga"}, {FIF_TIFF, "tif"}, {FIF_BMP, "bmp"}, {FIF_ICO, "ico"},
};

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

Format formatAt(unsigned selector) { return kFormats[selector % kFormatCount]; }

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

std::string ScratchFolder::writeInput(const Format& format, const FuzzInput& input) const {
  const std::string file = path(std::string("input.") + format.extension);
  std::FILE* stream = std::fopen(file.c_str(), "wb");
  if (stream == nullptr) throw std::runtime_error("cannot write " + file);
  std::fwrite(input.rest(), 1, input.restSize(), stream);
  std::fclose(stream);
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
