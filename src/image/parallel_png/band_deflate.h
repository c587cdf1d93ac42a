#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace imbrix {

// How the stream is cut into bands. Each band costs a few dozen bytes more
// than one stream would (a block's code tables, the sync flush), which a band
// of a well-compressed image, a few kilobytes deflated, feels: such bands are
// made larger, the ratio taken from the first bytes. The cuts follow from the
// bytes alone, so that the stream is the same whoever deflates the bands.
struct BandSizes {
  size_t smallest;  // bytes of every band at least
  size_t deflated;  // bytes a band should deflate to; 0: every band is `smallest`
  size_t buffered;  // bytes of bands copied for the workers at once, at most
};

// One zlib stream (level 6, a 32 KiB window) of the bytes added, deflated in
// bands: each band is primed with the 32 KiB before it and closed by a sync
// flush, the last by the stream's end, and the bands' Adler-32 sums are
// combined into the stream's one. Any reader inflates it to the same bytes as
// a stream deflated in one piece; it is as large within a few bytes a band,
// and the same stream, byte for byte, when it holds one band.
//
// A band goes to a worker as a copy of its bytes, as many at once as there
// are workers and the copies fit in `buffered`; the others, the first among
// them, are deflated on the caller's thread as their bytes arrive, without a
// copy. Without workers, or with bands too large to copy, the stream costs
// the memory of one deflater.
class BandDeflate {
 public:
  using Piece = std::vector<unsigned char>;
  // Takes the stream's pieces in order, the zlib header in the first and the
  // Adler-32 sum in the last; false when it could not, which fails the stream.
  using Sink = std::function<bool(const Piece&)>;

  // `strategy` is zlib's; up to `threads` workers are started.
  BandDeflate(int strategy, unsigned threads, BandSizes sizes, Sink sink);
  // Stops the workers and joins them, whatever has been added.
  ~BandDeflate();
  BandDeflate(const BandDeflate&) = delete;
  BandDeflate& operator=(const BandDeflate&) = delete;

  // False once the stream has failed: a band that zlib or memory refused, or
  // the sink. Waits while every copy the workers may hold is taken.
  bool add(const unsigned char* data, size_t size);
  // Ends the stream and hands every piece left to the sink; false when the
  // stream failed.
  bool finish();

 private:
  struct Band;
  class Deflater;

  void work(Deflater& deflater);
  bool beginBand();
  bool endBand(bool last);
  void sizeBands(size_t deflatedSoFar);
  void startWorkers(size_t count);
  void submit(std::unique_ptr<Band> band);
  void keepWindow(const unsigned char* data, size_t size);
  std::unique_ptr<Band> spareBand();
  bool writeFinished(bool waitForFront);
  bool writeFront(Band& band);

  const Sink sink_;
  const BandSizes sizes_;
  const int strategy_;
  const unsigned threads_;
  bool failed_ = false;
  size_t bandSize_;           // of the bands after the first
  size_t expectedDeflated_ = 0;  // by a band after the first
  size_t copiesAtOnce_ = 0;   // bands copied for the workers and not yet written, at most
  bool callerHelps_ = false;  // deflates a band itself while every copy is taken
  std::unique_ptr<Deflater> own_;  // the caller's, for the bands it deflates
  std::unique_ptr<Band> current_;  // the band the bytes go to
  size_t currentSize_ = 0;         // its bytes once complete
  size_t currentTaken_ = 0;
  Piece window_;              // the last 32 KiB added, the next band's dictionary
  unsigned long adler_;       // of the bands written so far
  bool begun_ = false;        // the first band has begun
  bool sized_ = false;        // the bands' size is known
  bool stopping_ = false;

  std::mutex mutex_;
  std::condition_variable queued_;    // a band waits for a worker, or the workers stop
  std::condition_variable deflated_;  // a band is deflated
  std::deque<std::unique_ptr<Band>> unwritten_;  // in stream order
  size_t copiesUnwritten_ = 0;
  std::deque<Band*> waiting_;                    // not yet taken by a worker
  std::vector<std::unique_ptr<Band>> spare_;     // written, kept for their buffers
  std::vector<std::unique_ptr<Deflater>> deflaters_;  // the workers', one each
  std::vector<std::thread> workers_;
};

}  // namespace imbrix
