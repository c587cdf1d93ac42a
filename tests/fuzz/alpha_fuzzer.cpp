// -s: split a 32-bit image into its colour and its alpha.
// Input: one byte choosing the format, then the file.
#include "harness.h"
#include "single/alpha.h"

using namespace imbrix;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  const fuzz::Format format = fuzz::formatAt(input.takeByte());
  fuzz::ScratchFolder& folder = fuzz::ScratchFolder::instance();
  const std::string file = folder.writeInput(format, input);
  const std::string colour = folder.path(std::string("colour.") + format.extension);
  const std::string alpha = folder.path(std::string("alpha.") + format.extension);
  fuzz::runContained(
      [&] { splitAlpha(format.format, file.c_str(), colour.c_str(), alpha.c_str()); });
  return 0;
}
