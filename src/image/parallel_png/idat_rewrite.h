#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "image/parallel_png/band_deflate.h"

namespace imbrix {

// Rewrites a PNG whose image data is stored uncompressed (a zlib stream of
// level 0, as a PNG writer gives it on request) into the same file with that
// data deflated in bands (BandDeflate), on worker threads where there are
// any: every other chunk passes byte for byte, in its place, and the image
// data becomes IDAT chunks of one band each. The rows keep the filters the writer chose.
class IdatRewrite {
 public:
  // Takes the rewritten file's bytes in order; false when it could not.
  using Sink = std::function<bool(const unsigned char*, size_t)>;

  IdatRewrite(Sink sink, unsigned threads, BandSizes sizes);
  ~IdatRewrite();
  IdatRewrite(const IdatRewrite&) = delete;
  IdatRewrite& operator=(const IdatRewrite&) = delete;

  // The PNG's bytes, split anywhere. False once the rewrite has failed: bytes
  // that are no such PNG, a band that failed, or the sink.
  bool write(const unsigned char* data, size_t size);
  // True when the whole PNG, up to its IEND chunk, was rewritten.
  bool finish() const;

 private:
  enum class Part { Signature, ChunkHead, PassedBody, ImageBody, ImageCrc, Ended };

  size_t takeFixed(const unsigned char* data, size_t size, size_t length);
  bool headComplete();
  bool passBody(const unsigned char* data, size_t size);
  bool inflateImage(const unsigned char* data, size_t size);
  bool endImage();
  bool writeImageChunk(const BandDeflate::Piece& piece);

  const Sink sink_;
  const unsigned threads_;
  const BandSizes sizes_;
  Part part_ = Part::Signature;
  unsigned char fixed_[8] = {};  // the signature or a chunk's head, as it arrives
  size_t fixedUsed_ = 0;
  std::uint64_t left_ = 0;  // bytes of the current part still to come
  bool ihdr_ = false;       // the chunk passing is the header, or the end
  bool iend_ = false;
  std::uint64_t bodyAt_ = 0;  // where the passing chunk's data has come to
  unsigned bitDepth_ = 8;
  int strategy_ = Z_DEFAULT_STRATEGY;
  bool imageBegun_ = false;
  bool imageInflated_ = false;
  bool imageEnded_ = false;
  bool failed_ = false;
  z_stream inflater_{};
  bool inflating_ = false;
  std::vector<unsigned char> inflated_;
  std::unique_ptr<BandDeflate> deflate_;
};

}  // namespace imbrix
