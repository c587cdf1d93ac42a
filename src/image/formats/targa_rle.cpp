/*
 * Walks the packets forward from the pixel data, keeping the offset of the next count byte and the
 * index of the next pixel. Each next() reads one count byte, checks that the packet's taken bytes
 * lie in the file, and moves both on.
 */
#include "image/formats/targa_rle.h"

#include <algorithm>

namespace imbrix {

TargaPackets::TargaPackets(const ByteSource& file, const TargaHeader& header)
    : file_(file),
      bytesPerPixel_(targaBytesPer(header.pixelBits)),
      pixelCount_(pixelCount(header)),
      at_(pixelDataOffset(header)) {}

unsigned TargaPackets::pixelsTaken(const TargaPacket& packet) const {
  // The last packet may reach past the image: with 5 pixels left, a 128-pixel packet gives 5.
  return static_cast<unsigned>(
      std::min<std::uint64_t>(packet.pixels, pixelCount_ - packet.firstPixel));
}

std::uint64_t TargaPackets::bytesTaken(const TargaPacket& packet) const {
  return bytesPerPixel_ * (packet.run ? 1 : pixelsTaken(packet));
}

std::optional<TargaPacket> TargaPackets::next() {
  std::uint8_t count;
  if (covered() || !file_.read(at_, &count, 1)) return std::nullopt;
  const bool run = (count & kTargaRunPacket) != 0;
  const TargaPacket packet{at_, pixel_, (count & ~unsigned{kTargaRunPacket}) + 1u, run};
  // Only the taken bytes must lie in the file, so a raw packet cut short after the image's last
  // pixel still counts.
  if (!file_.contains(at_ + 1, bytesTaken(packet))) return std::nullopt;
  // The offset moves past the whole stored packet, while the pixel index moves only by what the
  // image takes.
  at_ += 1 + bytesPerPixel_ * (packet.run ? 1 : packet.pixels);
  pixel_ += pixelsTaken(packet);
  return packet;
}

}  // namespace imbrix
