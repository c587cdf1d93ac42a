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
  // deflated on the caller's thread); `bandSize` bytes go into each band.
  BandDeflate(int strategy, unsigned threads, size_t bandSize, Sink sink);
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
  bool submitCurrent(bool last);
  bool writeFinished(bool waitForAll);
  bool writeFront(Band& band);

  const int strategy_;
  const size_t bandSize_;
  const Sink sink_;
  std::unique_ptr<Band> current_;  // being filled by add()
  unsigned long adler_;            // of the bands written so far
  bool failed_ = false;

  std::mutex mutex_;
  std::condition_variable queued_;    // a band waits for a worker, or the workers stop
  std::condition_variable deflated_;  // a band is deflated
  std::deque<std::unique_ptr<Band>> unwritten_;  // in stream order
  std::deque<Band*> waiting_;                    // not yet taken by a worker
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace imbrix
