// -m: split a multipage file into one file per page. Built twice, as
// pages_tif_fuzzer and pages_ico_fuzzer, with PAGES_FORMAT and PAGES_EXTENSION
// naming the format.
// Input: the file.
#include "harness.h"
#include "pages/page_split.h"

using namespace imbrix;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::FuzzInput input(data, size);
  const fuzz::Format format{PAGES_FORMAT, PAGES_EXTENSION};
  fuzz::ScratchFolder& folder = fuzz::ScratchFolder::instance();
  const std::string file = folder.writeInput(format, input);
  const std::string prefix = folder.path("page");
  const std::string suffix = std::string(".") + format.extension;
  fuzz::runContained(
      [&] { splitPages(format.format, file.c_str(), prefix.c_str(), suffix.c_str()); });
  return 0;
}
