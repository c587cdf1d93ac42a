#include "support/library_triggers.h"

#include "support/temp_dir.h"

namespace imbrix::test {

std::vector<LibraryTrigger> keptLibraryTriggers() {
  return {
      {"tif-planar-separate-1bit.load",
       1,
       {"-ftif", "-ctif", "in.tif", "out.tif"},
       "Error: The image library crashed while processing in.tif"},
      {"tif-64-samples.pages_tif",
       0,
       {"-ftif", "-m", "in.tif", "page", ".tif"},
       "Error: The image library crashed while processing in.tif"},
      // Both refused before the library reads them since they were kept: the
      // first, run-length data that ends before the image's last pixel, let
      // the library write past its pixels, which glibc caught at the block's
      // free in a process of its own but a batch's job, forked from a process
      // whose heap lies otherwise, did not.
      {"tga-rle16-truncated.load",
       1,
       {"-ftga", "-ctga", "in.tga", "out.tga"},
       "Error: Failed to load in.tga"},
      {"tga-rle-colormap-past-end.convert",
       1,
       {"-ftga", "-ctga", "in.tga", "out.tga"},
       "Error: Failed to load in.tga"},
      // 17 bytes of a run-length header: the library read past its buffer
      // and handed back an image of pixels it never read.
      {"tga-cut-inside-header.load",
       1,
       {"-ftga", "-ctga", "in.tga", "out.tga"},
       "Error: Failed to load in.tga"},
      // The library wrote the colour map of a 4-bit palette page of 32769
      // samples a pixel into the palette of the 32-bit image it made of it.
      {"tif-4bit-palette-32769-samples.alpha",
       1,
       {"-ftif", "-s", "in.tif", "colour.tif", "alpha.tif"},
       "Error: Failed to load in.tif"},
      // Colour-mapped run-length files of 100 and 256 entries whose packets
      // are whole, which the library's decoder took apart across its
      // buffer's end and read past it; the tool decodes them itself.
      {"tga-rle-mapped-thin-100.load", 1, {"-ftga", "-ctga", "in.tga", "out.tga"}, nullptr},
      {"tga-rle-mapped-thin-256.load", 1, {"-ftga", "-ctga", "in.tga", "out.tga"}, nullptr},
  };
}

std::string triggerFile(const LibraryTrigger& trigger) {
  return readFile(std::string(IMBRIX_FUZZ_LIBRARY) + "/" + trigger.name)
      .substr(trigger.optionBytes);
}

}  // namespace imbrix::test
