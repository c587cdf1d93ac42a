#pragma once

#include <cstdint>
#include <optional>

#include "image/formats/byte_source.h"
#include "image/formats/splice.h"
#include "image/formats/targa_header.h"
#include "image/formats/targa_rle.h"

namespace imbrix {

// A run-length TARGA as the uncompressed TARGA of the same pixels: `start`
// (its header, ID field and colour map, the image type already that of the
// uncompressed pixels), then the image's pixels as an uncompressed file
// stores them, decoded from the packets as they are read, up to the image's
// last pixel and no further. No pixel is held beyond one packet, so that the
// decode costs no memory beyond the image the reader allocates; reads in
// order cost one walk of the packets, a read backwards walks them anew. A
// read of pixels that the packets do not reach (the file ends first) fails.
class UncompressedTarga : public ByteSource {
 public:
  UncompressedTarga(const ByteSource& file, const TargaHeader& header, Splice start);

  std::uint64_t size() const override { return start_.size() + pixelBytes_; }
  bool read(std::uint64_t offset, void* buffer, std::size_t length) const override;

 private:
  bool readPixels(std::uint64_t offset, std::uint8_t* into, std::size_t length) const;
  void walkFromTheFirstPacket() const;
  std::uint64_t decodedBytes(const TargaPacket& packet) const;

  const ByteSource& file_;
  TargaHeader header_;
  SplicedSource start_;
  std::uint64_t bytesPerPixel_;
  std::uint64_t pixelBytes_;
  // The walk, at the packet whose first pixel is `packetStart_` bytes into
  // the pixels.
  mutable std::optional<TargaPackets> packets_;
  mutable std::optional<TargaPacket> packet_;
  mutable std::uint64_t packetStart_ = 0;
};

}  // namespace imbrix
