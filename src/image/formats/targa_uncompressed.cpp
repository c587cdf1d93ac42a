/*
 * Serves reads of the uncompressed image by splitting each one at the end of the spliced start.
 * Earlier bytes come from that splice and later ones from readPixels. readPixels keeps a walk of
 * the packets and the decoded offset of its current packet between calls, skips forward to the
 * packet that holds the offset, and copies raw bytes or fills run bytes one packet at a time.
 */
#include "image/formats/targa_uncompressed.h"

#include <algorithm>
#include <cstring>

namespace imbrix {

namespace {

// `length` bytes of a run of `pixel`, from its byte `phase` on: one pixel's
// bytes, then copies of the whole pixels written so far, doubling.
void fillWithRun(std::uint8_t* into, std::size_t length, const std::uint8_t* pixel,
                 std::size_t phase, std::size_t bytesPerPixel) {
  std::size_t filled = 0;
  for (; filled < length && filled < bytesPerPixel; ++filled) {
    into[filled] = pixel[(phase + filled) % bytesPerPixel];
  }
  const std::size_t period = filled;
  while (filled < length) {
    // Copies stay whole multiples of the period, so each byte keeps its place in the pixel; with
    // 3-byte pixels the copies are 3, then 6, then 12 bytes.
    const std::size_t copy = std::min(filled / period * period, length - filled);
    std::memcpy(into + filled, into, copy);
    filled += copy;
  }
}

}  // namespace

UncompressedTarga::UncompressedTarga(const ByteSource& file, const TargaHeader& header,
                                     Splice start)
    : file_(file),
      header_(header),
      start_(file, std::move(start)),
      bytesPerPixel_(targaBytesPer(header.pixelBits)),
      pixelBytes_(pixelCount(header) * bytesPerPixel_) {}

bool UncompressedTarga::read(std::uint64_t offset, void* buffer, std::size_t length) const {
  if (!contains(offset, length)) return false;
  auto* into = static_cast<std::uint8_t*>(buffer);
  const std::uint64_t startBytes = start_.size();
  if (offset < startBytes) {
    const auto chunk = static_cast<std::size_t>(std::min<std::uint64_t>(length, startBytes - offset));
    if (!start_.read(offset, into, chunk)) return false;
    into += chunk;
    offset += chunk;
    length -= chunk;
  }
  // Here offset is at least startBytes, so the difference is an offset into the decoded pixels.
  return length == 0 || readPixels(offset - startBytes, into, length);
}

void UncompressedTarga::walkFromTheFirstPacket() const {
  packets_.emplace(file_, header_);
  packet_ = packets_->next();
  packetStart_ = 0;
}

std::uint64_t UncompressedTarga::decodedBytes(const TargaPacket& packet) const {
  return bytesPerPixel_ * packets_->pixelsTaken(packet);
}

bool UncompressedTarga::readPixels(std::uint64_t offset, std::uint8_t* into,
                                   std::size_t length) const {
  // The walk only goes forward, so a first read, or one that starts before the current packet,
  // starts it over.
  if (!packets_ || offset < packetStart_) walkFromTheFirstPacket();
  while (length > 0) {
    while (packet_ && offset >= packetStart_ + decodedBytes(*packet_)) {
      packetStart_ += decodedBytes(*packet_);
      packet_ = packets_->next();
    }
    if (!packet_) return false;
    const std::uint64_t within = offset - packetStart_;
    const auto chunk =
        static_cast<std::size_t>(std::min<std::uint64_t>(length, decodedBytes(*packet_) - within));
    const std::uint64_t pixelAt = packet_->offset + 1;
    if (packet_->run) {
      // Bytes per pixel come from a header byte: at most 32.
      std::uint8_t pixel[32];
      if (!file_.read(pixelAt, pixel, static_cast<std::size_t>(bytesPerPixel_))) return false;
      // The phase places a read that starts mid-pixel: within 7 with 3-byte pixels starts at the
      // pixel's byte 1.
      fillWithRun(into, chunk, pixel, static_cast<std::size_t>(within % bytesPerPixel_),
                  static_cast<std::size_t>(bytesPerPixel_));
    } else if (!file_.read(pixelAt + within, into, chunk)) {
      return false;
    }
    into += chunk;
    offset += chunk;
    length -= chunk;
  }
  return true;
}

}  // namespace imbrix
