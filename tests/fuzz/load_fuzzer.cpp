// Loading and depth normalising, the first steps of -c, -t and -i.
// Input: one byte choosing the format, then the file.
#include "cli/messages.h"
#include "harness.h"
#include "image/load.h"
#include "single/depth.h"

using namespace imbrix;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  const fuzz::Format format = fuzz::formatAt(input.takeByte());
  const std::string file = fuzz::ScratchFolder::instance().writeInput(format, input);
  fuzz::runContained([&] {
    const InputFile in(file.c_str());
    LoadResult loaded = loadImage(format.format, in);
    if (!loaded.image) fail(loaded.failure, file);
    const ImagePtr image = normalizeDepth(std::move(loaded.image));
  });
  return 0;
}
