/*
 * Reads a test file's TIFF directory chain from memory; a missing chain fails the test and yields
 * an empty one.
 */
#include "formats/tiff_chain.h"

#include <gtest/gtest.h>

#include <optional>

#include "image/formats/byte_source.h"

namespace imbrix::test {

TiffChain chainOf(const Bytes& file) {
  const std::optional<TiffChain> chain = readTiffChain(MemorySource(file.data(), file.size()));
  EXPECT_TRUE(chain.has_value());
  return chain.value_or(TiffChain{});
}

}  // namespace imbrix::test
