/*
 * Rewrites a PNG as its bytes pass through: every chunk but IDAT goes to the sink unchanged, while
 * the image data of the one run of IDAT chunks is inflated and deflated anew through BandDeflate,
 * whose pieces are written out as new IDAT chunks. write() is a state machine over part_ that
 * accepts the bytes in any split, gathering the signature and each 8-byte chunk head in fixed_.
 * The IHDR body picks the zlib strategy, and the first IDAT then creates the deflater with it. The
 * first other chunk after the run finishes the deflate stream before that chunk's head is written,
 * and finish() succeeds only once IEND has passed whole.
 */
#include "image/parallel_png/idat_rewrite.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <utility>

namespace imbrix {

namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr unsigned char kImageData[4] = {'I', 'D', 'A', 'T'};
// PNG's largest chunk length; heads read and pieces written are both held to it.
constexpr std::uint32_t kLongestChunk = 0x7fffffff;
constexpr size_t kInflated = size_t{1} << 16;  // bytes inflated at a time
constexpr int kIhdrBitDepth = 8;                // offsets in the IHDR chunk's data
constexpr int kIhdrColourType = 9;

std::uint32_t bigEndian(const unsigned char* bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
         std::uint32_t{bytes[2]} << 8 | bytes[3];
}

void putBigEndian(std::uint32_t value, unsigned char* bytes) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

// Colour types 0 and 3, and any other value, count one sample.
unsigned samplesPerPixel(unsigned colourType) {
  switch (colourType) {
    case 2: return 3;  // RGB
    case 4: return 2;  // grey and alpha
    case 6: return 4;  // RGBA
    default: return 1;  // grey, palette
  }
}

}  // namespace

IdatRewrite::IdatRewrite(Sink sink, unsigned threads, BandSizes sizes)
    : sink_(std::move(sink)), threads_(threads), sizes_(sizes) {}

IdatRewrite::~IdatRewrite() {
  if (inflating_) inflateEnd(&inflater_);
}

// Once failed_ is set the loop stops, and every later call returns false at once.
bool IdatRewrite::write(const unsigned char* data, size_t size) {
  try {
    while (size > 0 && !failed_) {
      size_t taken = 0;
      switch (part_) {
        case Part::Signature:
          taken = takeFixed(data, size, sizeof kSignature);
          if (fixedUsed_ < sizeof kSignature) break;
          fixedUsed_ = 0;
          failed_ = std::memcmp(fixed_, kSignature, sizeof kSignature) != 0 ||
                    !sink_(fixed_, sizeof kSignature);
          part_ = Part::ChunkHead;
          break;
        case Part::ChunkHead:
          taken = takeFixed(data, size, 8);
          if (fixedUsed_ < 8) break;
          fixedUsed_ = 0;
          failed_ = !headComplete();
          break;
        case Part::PassedBody:
          // left_ includes the chunk's CRC, so the CRC is passed on with the body.
          taken = static_cast<size_t>(std::min<std::uint64_t>(size, left_));
          failed_ = !passBody(data, taken);
          break;
        case Part::ImageBody:
          taken = static_cast<size_t>(std::min<std::uint64_t>(size, left_));
          failed_ = !inflateImage(data, taken);
          if ((left_ -= taken) == 0) {
            part_ = Part::ImageCrc;
            left_ = 4;
          }
          break;
        // The image data is re-chunked, so each old chunk's CRC no longer applies.
        case Part::ImageCrc:  // dropped: the image data goes into chunks of its own
          taken = static_cast<size_t>(std::min<std::uint64_t>(size, left_));
          if ((left_ -= taken) == 0) part_ = Part::ChunkHead;
          break;
        case Part::Ended:
          failed_ = true;  // bytes after the IEND chunk
          break;
      }
      data += taken;
      size -= taken;
    }
  } catch (const std::bad_alloc&) {
    failed_ = true;
  }
  return !failed_;
}

bool IdatRewrite::finish() const { return !failed_ && part_ == Part::Ended && imageEnded_; }

size_t IdatRewrite::takeFixed(const unsigned char* data, size_t size, size_t length) {
  const size_t taken = std::min(size, length - fixedUsed_);
  std::memcpy(fixed_ + fixedUsed_, data, taken);
  fixedUsed_ += taken;
  return taken;
}

bool IdatRewrite::headComplete() {
  const std::uint32_t length = bigEndian(fixed_);
  if (length > kLongestChunk) return false;
  const unsigned char* type = fixed_ + 4;
  if (std::memcmp(type, kImageData, 4) == 0) {
    // An IDAT after another chunk has ended the run is refused.
    if (imageEnded_) return false;  // the image data must be one run of chunks
    if (!imageBegun_) {
      if (inflateInit(&inflater_) != Z_OK) return false;
      inflating_ = true;
      imageBegun_ = true;
      // Made at the first IDAT, after IHDR has set strategy_.
      deflate_ = std::make_unique<BandDeflate>(
          strategy_, threads_, sizes_,
          [this](const BandDeflate::Piece& piece) { return writeImageChunk(piece); });
    }
    part_ = length == 0 ? Part::ImageCrc : Part::ImageBody;
    left_ = length == 0 ? 4 : length;
    return true;
  }
  // Ending the image here writes the remaining new IDAT chunks before this chunk's head reaches
  // the sink.
  if (imageBegun_ && !imageEnded_ && !endImage()) return false;
  ihdr_ = std::memcmp(type, "IHDR", 4) == 0;
  iend_ = std::memcmp(type, "IEND", 4) == 0;
  bodyAt_ = 0;
  part_ = Part::PassedBody;
  left_ = std::uint64_t{length} + 4;  // and its CRC
  return sink_(fixed_, 8);
}

// The writer's own choice of zlib strategy follows the pixel's size: filtered
// from 16 bits a pixel, the default below.
bool IdatRewrite::passBody(const unsigned char* data, size_t size) {
  // bodyAt_ counts across calls, so the bit depth and colour type are found however the body is
  // split; e.g. depth 8 and type 2 give 24 bits and Z_FILTERED, and depth 8 and type 3 give 8 bits
  // and the default.
  for (size_t i = 0; ihdr_ && i < size; ++i) {
    const std::uint64_t at = bodyAt_ + i;
    if (at == kIhdrBitDepth) bitDepth_ = data[i];
    if (at == kIhdrColourType) {
      const unsigned pixelBits = bitDepth_ * samplesPerPixel(data[i]);
      strategy_ = pixelBits >= 16 ? Z_FILTERED : Z_DEFAULT_STRATEGY;
    }
  }
  bodyAt_ += size;
  if ((left_ -= size) == 0) part_ = iend_ ? Part::Ended : Part::ChunkHead;
  return sink_(data, size);
}

bool IdatRewrite::inflateImage(const unsigned char* data, size_t size) {
  if (imageInflated_) return false;  // bytes after the end of the zlib stream
  // Inflates into a 64 KiB buffer, handing each filled part to the deflater, and goes round while
  // the buffer comes back full.
  inflated_.resize(kInflated);
  inflater_.next_in = const_cast<Bytef*>(data);
  inflater_.avail_in = static_cast<uInt>(size);
  do {
    inflater_.next_out = inflated_.data();
    inflater_.avail_out = static_cast<uInt>(inflated_.size());
    const int result = inflate(&inflater_, Z_NO_FLUSH);
    if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) return false;
    if (!deflate_->add(inflated_.data(), inflated_.size() - inflater_.avail_out)) return false;
    if (result == Z_STREAM_END) {
      imageInflated_ = true;
      // Bytes left in the chunk after the stream's end fail the rewrite.
      return inflater_.avail_in == 0;
    }
  } while (inflater_.avail_out == 0);
  return true;
}

bool IdatRewrite::endImage() {
  imageEnded_ = true;
  // The old zlib stream must have reached its end before the new one is finished.
  return imageInflated_ && deflate_->finish();
}

bool IdatRewrite::writeImageChunk(const BandDeflate::Piece& piece) {
  if (piece.size() > kLongestChunk) return false;
  unsigned char head[8];
  putBigEndian(static_cast<std::uint32_t>(piece.size()), head);
  std::copy(std::begin(kImageData), std::end(kImageData), head + 4);
  // The CRC covers the chunk type and data, not the length.
  uLong crc = crc32_z(crc32_z(0, nullptr, 0), head + 4, 4);
  crc = crc32_z(crc, piece.data(), piece.size());
  unsigned char tail[4];
  putBigEndian(static_cast<std::uint32_t>(crc), tail);
  return sink_(head, sizeof head) && sink_(piece.data(), piece.size()) && sink_(tail, sizeof tail);
}

}  // namespace imbrix
