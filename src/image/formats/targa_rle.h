#pragma once

#include <cstdint>
#include <optional>

#include "image/formats/byte_source.h"
#include "image/formats/targa_header.h"

namespace imbrix {

// The bit of a packet's count byte that makes it a run.
constexpr std::uint8_t kTargaRunPacket = 0x80;

// One packet of a run-length TARGA: a count byte, then one pixel that stands
// for `pixels` pixels (a run) or `pixels` pixels as they stand.
struct TargaPacket {
  std::uint64_t offset;      // of the count byte
  std::uint64_t firstPixel;  // in the order the file stores the pixels
  unsigned pixels;           // 1 to 128, as the count byte says
  bool run;
};

// The packets of a run-length TARGA's pixel data, one after the other, as far
// as the image's last pixel: the one walk of them for the pre-load check, for
// the cut of what follows that pixel and for the tool's own decoding.
class TargaPackets {
 public:
  TargaPackets(const ByteSource& file, const TargaHeader& header);

  // The next packet whose bytes, as far as the image takes them, lie inside
  // the file; none once the image is covered or when the file ends first.
  std::optional<TargaPacket> next();

  // True once the packets have covered every pixel of the image.
  bool covered() const { return pixel_ == pixelCount_; }

  // The pixels of `packet` that belong to the image, and the bytes they take.
  unsigned pixelsTaken(const TargaPacket& packet) const;
  std::uint64_t bytesTaken(const TargaPacket& packet) const;

 private:
  const ByteSource& file_;
  std::uint64_t bytesPerPixel_;
  std::uint64_t pixelCount_;
  std::uint64_t at_;
  std::uint64_t pixel_ = 0;
};

}  // namespace imbrix
