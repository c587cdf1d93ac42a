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

// How much a band takes in. Each band costs a few dozen bytes more than one
// stream would (a block's code tables, the sync flush), which a band of a
// well-compressed image, a few kilobytes deflated, feels: such bands are
// made larger, the ratio taken from the first band.
struct BandSizes {
  size_t smallest;  // bytes of the first band, and of every band at least
  size_t deflated;  // bytes a band should deflate to; 0: every band is `smallest`
};

// One zlib stream (level 6, a 32 KiB window) of the bytes added, deflated in
// bands on worker threads: each band is primed with the 32 KiB before it and
// closed by a sync flush, the last by the stream's end, and the bands'
// Adler-32 sums are combined into the stream's one. Any reader inflates it to
// the same bytes as a stream deflated in one piece; it is as large within a
// few bytes a band, and the same stream, byte for byte, when it holds one band.
class BandDeflate {
 public:
  using Piece = std::vector<unsigned char>;
  // Takes the stream's pieces in order, the zlib header in the first and the
  // Adler-32 sum in the last; false when it could not, which fails the stream.
  using Sink = std::function<bool(const Piece&)>;

  // `strategy` is zlib's; `threads` workers are started (none: the bands are
  // deflated on the caller's thread).
  BandDeflate(int strategy, unsigned threads, BandSizes sizes, Sink sink);
  // Stops the workers and joins them, whatever has been added.
  ~BandDeflate();
  BandDeflate(const BandDeflate&) = delete;
  BandDeflate& operator=(const BandDeflate&) = delete;

  // False once the stream has failed: a band that zlib or memory refused, or
  // the sink. Waits while as many bands as the workers can hold are queued.
  bool add(const unsigned char* data, size_t size);
  // Ends the stream and hands every piece left to the sink; false when the
  // stream failed.
  bool finish();

 private:
  struct Band;

  void startWorkers(unsigned threads);
  void work();
  size_t bandSize(bool last, size_t gathered);
  void settle(Band& band, bool deflated);
  bool cutBands(bool last);
  void keepWindow(Piece::const_iterator from, Piece::const_iterator to);
  void submit(std::unique_ptr<Band> band);
  bool writeFinished(bool waitForAll);
  bool writeFront(Band& band);

  const Sink sink_;
  const BandSizes sizes_;
  const int strategy_;
  bool failed_ = false;
  bool firstCut_ = false;
  Piece gathered_;            // added, in no band yet
  Piece window_;              // the last 32 KiB put in a band, the next band's dictionary
  unsigned long adler_;       // of the bands written so far
  size_t firstDeflated_ = 0;  // the first band's output, once it is known
  bool firstFailed_ = false;
  bool stopping_ = false;

  std::mutex mutex_;
  std::condition_variable queued_;    // a band waits for a worker, or the workers stop
  std::condition_variable deflated_;  // a band is deflated
  std::deque<std::unique_ptr<Band>> unwritten_;  // in stream order
  std::deque<Band*> waiting_;                    // not yet taken by a worker
  std::vector<std::thread> workers_;
};

}  // namespace imbrix
