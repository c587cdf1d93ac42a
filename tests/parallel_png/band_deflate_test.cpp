// The zlib stream deflated in bands: what any reader inflates, whatever the
// bands, the workers and the pieces the bytes arrive in.
#include "image/parallel_png/band_deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

#include "support/bytes.h"

namespace imbrix::test {
namespace {

// Bytes that deflate somewhat, with matches reaching back across bands.
Bytes sampleBytes(size_t size) {
  Bytes bytes(size);
  std::uint32_t state = 7;
  for (size_t i = 0; i < size; ++i) {
    state = state * 1103515245 + 12345;
    bytes[i] = static_cast<std::uint8_t>(i % 251 < 120 ? i * 3 : state >> 24);
  }
  return bytes;
}

// zlib's own stream of the bytes in one piece, as the PNG writer makes it.
Bytes oneStream(const Bytes& input, int strategy) {
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, MAX_WBITS, 8, strategy), Z_OK);
  Bytes output(deflateBound(&stream, static_cast<uLong>(input.size())));
  stream.next_in = const_cast<Bytef*>(input.data());
  stream.avail_in = static_cast<uInt>(input.size());
  stream.next_out = output.data();
  stream.avail_out = static_cast<uInt>(output.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  output.resize(stream.total_out);
  deflateEnd(&stream);
  return output;
}

Bytes inflateAll(const Bytes& stream, size_t expected) {
  Bytes output(expected + 1);
  uLongf size = static_cast<uLongf>(output.size());
  EXPECT_EQ(uncompress(output.data(), &size, stream.data(), static_cast<uLong>(stream.size())), Z_OK);
  output.resize(size);
  return output;
}

constexpr size_t kAnyCopies = SIZE_MAX;

struct Deflated {
  Bytes stream;
  size_t pieces = 0;
  bool finished = false;
};

// The bytes added in pieces of `step`, the sink failing once `failAfter`
// pieces have been taken.
Deflated deflateInBands(const Bytes& input, unsigned threads, BandSizes sizes, size_t step,
                        int strategy = Z_DEFAULT_STRATEGY, size_t failAfter = SIZE_MAX) {
  Deflated result;
  BandDeflate deflate(strategy, threads, sizes, [&](const BandDeflate::Piece& piece) {
    if (result.pieces == failAfter) return false;
    ++result.pieces;
    result.stream.insert(result.stream.end(), piece.begin(), piece.end());
    return true;
  });
  bool added = true;
  for (size_t at = 0; at < input.size() && added; at += step)
    added = deflate.add(input.data() + at, std::min(step, input.size() - at));
  result.finished = added && deflate.finish();
  return result;
}

// The bands are deflated alone: the stream does not depend on who deflates
// them, the caller or workers, nor on how many copies the workers may hold.
TEST(BandDeflate, InflatesToTheBytesAddedWhateverTheBandsAndWorkers) {
  const size_t band = 40000;  // over zlib's window, so that bands are primed with a full one
  const struct {
    size_t size;
    size_t step;
  } cases[] = {
      {0, 1},         {1, 1},           {band - 1, 7000},    {band, band},
      {band + 1, 3},  {5 * band + 17, 65536}, {3 * band, 1000},
  };
  const struct {
    unsigned threads;
    size_t buffered;
  } deflaters[] = {
      {0, kAnyCopies}, {1, kAnyCopies}, {3, kAnyCopies}, {8, kAnyCopies},
      {8, 0},                     // no copy fits: every band on the caller's thread
      {8, 2 * (band + 32768)},    // two copies at once, the caller deflating a third
  };
  for (const auto& c : cases) {
    const Bytes input = sampleBytes(c.size);
    Bytes first;
    for (const auto& d : deflaters) {
      SCOPED_TRACE(std::to_string(c.size) + " bytes, " + std::to_string(d.threads) +
                   " workers, " + std::to_string(d.buffered) + " bytes of copies");
      const Deflated result = deflateInBands(input, d.threads, {band, 0, d.buffered}, c.step);
      ASSERT_TRUE(result.finished);
      EXPECT_EQ(result.pieces, c.size / band + 1);
      EXPECT_EQ(inflateAll(result.stream, c.size), input);
      if (first.empty()) first = result.stream;
      EXPECT_EQ(result.stream, first);
    }
  }
}

TEST(BandDeflate, OneBandIsZlibsOwnStream) {
  const Bytes input = sampleBytes(100000);
  for (const int strategy : {Z_DEFAULT_STRATEGY, Z_FILTERED}) {
    EXPECT_EQ(deflateInBands(input, 2, {1 << 20, 0, kAnyCopies}, 4096, strategy).stream, oneStream(input, strategy));
  }
}

// A sync flush and a primed window cost a few bytes a band.
TEST(BandDeflate, BandsOfAMegabyteCostAlmostNothing) {
  const Bytes input = sampleBytes(12 << 20);
  const size_t banded = deflateInBands(input, 8, {1 << 20, 0, kAnyCopies}, 1 << 16).stream.size();
  const size_t whole = oneStream(input, Z_DEFAULT_STRATEGY).size();
  EXPECT_LE(banded, whole + whole / 10000);
}

// Bytes that deflate to almost nothing get bands large enough to deflate to
// the size asked for; bytes that hardly deflate keep the smallest.
TEST(BandDeflate, BandsOfWellCompressedBytesGrow) {
  Bytes ramp(3 << 20);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::uint8_t>(i % 199);
  const Bytes noise = sampleBytes(3 << 20);
  for (const unsigned threads : {0U, 4U}) {
    SCOPED_TRACE(threads);
    const Deflated flat = deflateInBands(ramp, threads, {100000, 20000, kAnyCopies}, 1 << 16);
    EXPECT_EQ(inflateAll(flat.stream, ramp.size()), ramp);
    EXPECT_LE(flat.pieces, 3u);  // the first band, then bands of megabytes
    const Deflated varied = deflateInBands(noise, threads, {100000, 20000, kAnyCopies}, 1 << 16);
    EXPECT_EQ(inflateAll(varied.stream, noise.size()), noise);
    EXPECT_EQ(varied.pieces, noise.size() / 100000 + 1);
  }
}

TEST(BandDeflate, ASinkThatFailsFailsTheStream) {
  const Bytes input = sampleBytes(10 * 5000);
  for (const unsigned threads : {0U, 4U}) {
    for (const size_t failAfter : {size_t{0}, size_t{3}, size_t{10}}) {
      SCOPED_TRACE(std::to_string(threads) + " workers, failing after " + std::to_string(failAfter));
      const Deflated result = deflateInBands(input, threads, {5000, 0, kAnyCopies}, 1234, Z_DEFAULT_STRATEGY, failAfter);
      EXPECT_FALSE(result.finished);
      EXPECT_EQ(result.pieces, failAfter);
    }
  }
}

}  // namespace
}  // namespace imbrix::test
