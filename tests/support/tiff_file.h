#pragma once

#include <cstdint>
#include <vector>

#include "support/bytes.h"

namespace imbrix::test {

// TIFFs laid out byte by byte, for the layouts no writer at hand makes and
// for damaged files. Free of FreeImage and of the test framework: the fuzz
// seed maker builds the hostile files with it too.

// One field of a directory: tag, type, count and the value's bytes in the
// file's byte order.
struct TiffField {
  std::uint16_t tag, type;
  std::uint32_t count;
  Bytes value;
};

// A field of SHORT (type 3) or LONG (type 4) values.
TiffField tiffShorts(std::uint16_t tag, const std::vector<unsigned>& values, bool bigEndian);
TiffField tiffLong(std::uint16_t tag, std::uint32_t value, bool bigEndian);

// One directory and its one uncompressed strip. The writer adds the strip's
// offset and byte count, unless the strip is empty: such a page has neither.
struct TiffPage {
  std::vector<TiffField> fields;
  Bytes strip;
};

struct TiffLayout {
  bool bigEndian = false;
  bool bigTiff = false;
  // Each directory ahead of its long values and strip, as some writers put
  // it; else behind them.
  bool directoryFirst = false;
};

// A TIFF of these pages in order, each directory's fields sorted by tag and
// linked to the next, the last link 0.
Bytes tiffFile(const std::vector<TiffPage>& pages, const TiffLayout& layout);
// A classic one, each directory behind its strip.
Bytes tiffFile(const std::vector<TiffPage>& pages, bool bigEndian);

}  // namespace imbrix::test
