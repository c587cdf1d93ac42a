// -c: load, normalise and save in another (or the same) format.
// Input: one byte choosing the source and target formats, then the file.
#include "harness.h"
#include "single/convert.h"

using namespace imbrix;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  const unsigned formats = input.takeByte();
  const fuzz::Format source = fuzz::formatAt(formats);
  const fuzz::Format target = fuzz::formatAt(formats / fuzz::kFormatCount);
  fuzz::ScratchFolder& folder = fuzz::ScratchFolder::instance();
  const std::string from = folder.writeInput(source, input);
  const std::string to = folder.path(std::string("output.") + target.extension);
  fuzz::runContained([&] { convertImage(source.format, target.format, from.c_str(), to.c_str()); });
  return 0;
}
