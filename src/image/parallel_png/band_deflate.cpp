#include "image/parallel_png/band_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <csignal>
#include <iterator>
#include <new>
#include <system_error>
#include <utility>

namespace imbrix {

namespace {

constexpr size_t kWindow = size_t{1} << MAX_WBITS;
// zlib's header of a stream at the default level with a 32 KiB window.
constexpr unsigned char kZlibHeader[] = {0x78, 0x9c};
// Bands queued beyond one for each worker before add() waits: enough that no
// worker idles while the caller fills the next, few enough to bound the
// memory, since the rows are filtered much faster than they deflate.
constexpr size_t kQueuedBeyondWorkers = 2;
// Bands of the smallest size gathered, at most, while the first band is
// deflated to tell how large the others should be.
constexpr size_t kGatheredWhileMeasuring = 4;
constexpr size_t kLargestBand = size_t{64} << 20;

// A raw deflate stream, ended on every path.
class Deflater {
 public:
  explicit Deflater(int strategy) {
    ready_ = deflateInit2(&stream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, strategy) ==
             Z_OK;
  }
  ~Deflater() {
    if (ready_) deflateEnd(&stream_);
  }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  bool ready() const { return ready_; }
  z_stream& stream() { return stream_; }

 private:
  z_stream stream_{};
  bool ready_ = false;
};

// Deflates `input` after `dictionary` into `output` after what it holds,
// ending with a sync flush or, for the last band, the end of the stream.
bool deflateBand(int strategy, const BandDeflate::Piece& dictionary,
                 const BandDeflate::Piece& input, bool last, BandDeflate::Piece& output) {
  Deflater deflater(strategy);
  if (!deflater.ready()) return false;
  z_stream& stream = deflater.stream();
  if (!dictionary.empty() &&
      deflateSetDictionary(&stream, dictionary.data(), static_cast<uInt>(dictionary.size())) != Z_OK)
    return false;
  const size_t start = output.size();
  // Room for the worst case, a sync flush's marker and the Adler-32 sum that
  // a last band receives, so that the loop below rarely goes round twice.
  output.resize(start + deflateBound(&stream, static_cast<uLong>(input.size())) + 16);
  stream.next_in = const_cast<Bytef*>(input.data());
  stream.avail_in = static_cast<uInt>(input.size());
  const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
  for (;;) {
    const size_t written = start + stream.total_out;
    if (written == output.size()) output.resize(output.size() * 2);
    stream.next_out = output.data() + written;
    stream.avail_out = static_cast<uInt>(output.size() - written);
    const int result = deflate(&stream, flush);
    if (result == Z_STREAM_END) break;
    if (result != Z_OK && result != Z_BUF_ERROR) return false;
    // A sync flush is complete once deflate() leaves output room unused.
    if (!last && stream.avail_in == 0 && stream.avail_out != 0) break;
  }
  output.resize(start + stream.total_out);
  return true;
}

// Asynchronous signals go to the thread that started the workers, which holds
// back the interrupts while it writes a file and removes its temporary file
// when one arrives. Those a thread raises itself (a fault, a system call
// the process may not make) stay with the thread, for their handlers.
class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t asynchronous;
    sigfillset(&asynchronous);
    for (int own : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS})
      sigdelset(&asynchronous, own);
    pthread_sigmask(SIG_BLOCK, &asynchronous, &previous_);
  }
  ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace

struct BandDeflate::Band {
  enum class State { Filling, Waiting, Deflated, Failed };

  Piece dictionary;  // the 32 KiB before the band
  Piece input;
  size_t inputSize = 0;  // the input's, kept once the input is freed
  unsigned long adler = 0;
  Piece output;
  bool first = false;
  bool last = false;
  State state = State::Filling;

  // Deflates the band and frees its input; false when zlib or memory failed.
  bool deflate(int strategy) {
    try {
      if (first) output.assign(std::begin(kZlibHeader), std::end(kZlibHeader));
      if (!deflateBand(strategy, dictionary, input, last, output)) return false;
      // The room deflateBound() asked for goes: bands wait deflated for
      // those before them.
      output.shrink_to_fit();
      adler = adler32_z(adler32_z(0, nullptr, 0), input.data(), input.size());
      inputSize = input.size();
      Piece().swap(input);
      Piece().swap(dictionary);
      return true;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
};

BandDeflate::BandDeflate(int strategy, unsigned threads, BandSizes sizes, Sink sink)
    : sink_(std::move(sink)), sizes_(sizes), strategy_(strategy), adler_(adler32_z(0, nullptr, 0)) {
  startWorkers(threads);
}

BandDeflate::~BandDeflate() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  queued_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

// A worker that cannot be started leaves its bands to the others, and with
// none started the caller's thread deflates them.
void BandDeflate::startWorkers(unsigned threads) {
  const SignalsBlocked blocked;
  try {
    workers_.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
}

void BandDeflate::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    queued_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    if (stopping_) return;
    Band* band = waiting_.front();
    waiting_.pop_front();
    lock.unlock();
    const bool deflated = band->deflate(strategy_);
    lock.lock();
    settle(*band, deflated);
    deflated_.notify_all();
  }
}

bool BandDeflate::add(const unsigned char* data, size_t size) {
  if (failed_) return false;
  try {
    if (gathered_.capacity() == 0) gathered_.reserve(sizes_.smallest * (kGatheredWhileMeasuring + 1));
    gathered_.insert(gathered_.end(), data, data + size);
    if (!cutBands(false)) failed_ = true;
  } catch (const std::bad_alloc&) {
    failed_ = true;
  }
  return !failed_;
}

bool BandDeflate::finish() {
  if (failed_) return false;
  try {
    if (!cutBands(true) || !writeFinished(true)) failed_ = true;
  } catch (const std::bad_alloc&) {
    failed_ = true;
  }
  return !failed_;
}

// The size of the next band: the smallest for the first; then as large as
// the first band's ratio says a band must be to deflate to the size asked
// for, 0 while that is not known yet.
size_t BandDeflate::bandSize(bool last, size_t gathered) {
  if (!firstCut_ || sizes_.deflated == 0) return sizes_.smallest;
  std::unique_lock<std::mutex> lock(mutex_);
  const bool gatheredEnough = gathered >= sizes_.smallest * kGatheredWhileMeasuring;
  if (firstDeflated_ == 0 && !firstFailed_ && !last && !gatheredEnough) return 0;
  deflated_.wait(lock, [this] { return firstDeflated_ != 0 || firstFailed_; });
  if (firstFailed_) return sizes_.smallest;
  const size_t wanted = sizes_.smallest * sizes_.deflated / firstDeflated_;
  return std::min(std::max(wanted, sizes_.smallest), kLargestBand);
}

void BandDeflate::settle(Band& band, bool deflated) {
  band.state = deflated ? Band::State::Deflated : Band::State::Failed;
  if (!band.first) return;
  if (deflated) firstDeflated_ = band.output.size();
  firstFailed_ = !deflated;
}

// Cuts what was gathered into bands and queues them; with `last`, the rest
// too, as the stream's last band. Then writes what the workers have
// finished, waiting first while the queue is full.
bool BandDeflate::cutBands(bool last) {
  size_t taken = 0;
  for (;;) {
    const size_t left = gathered_.size() - taken;
    size_t size = bandSize(last, left);
    if (size == 0 || left < size) {
      if (!last) break;
      size = left;
    }
    auto band = std::make_unique<Band>();
    band->first = !firstCut_;
    band->last = last && size == left;
    band->dictionary = window_;
    const auto from = gathered_.begin() + static_cast<std::ptrdiff_t>(taken);
    const auto to = from + static_cast<std::ptrdiff_t>(size);
    band->input.assign(from, to);
    keepWindow(from, to);
    firstCut_ = true;
    taken += size;
    const bool ended = band->last;
    submit(std::move(band));
    if (!writeFinished(false)) return false;
    if (ended) break;
  }
  gathered_.erase(gathered_.begin(), gathered_.begin() + static_cast<std::ptrdiff_t>(taken));
  return true;
}

// The window ends with the band just cut, and holds the 32 KiB before the next.
void BandDeflate::keepWindow(Piece::const_iterator from, Piece::const_iterator to) {
  constexpr auto window = static_cast<std::ptrdiff_t>(kWindow);
  if (to - from >= window) {
    window_.assign(to - window, to);
    return;
  }
  window_.insert(window_.end(), from, to);
  if (window_.end() - window_.begin() > window) window_.erase(window_.begin(), window_.end() - window);
}

void BandDeflate::submit(std::unique_ptr<Band> band) {
  Band& queued = *band;
  if (workers_.empty()) {
    settle(queued, queued.deflate(strategy_));
    unwritten_.push_back(std::move(band));
    return;
  }
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    queued.state = Band::State::Waiting;
    unwritten_.push_back(std::move(band));
    waiting_.push_back(&queued);
  }
  queued_.notify_one();
}

// Hands the deflated bands at the front to the sink, in order; waits for
// them while the queue is full, or until none is left when `waitForAll`.
bool BandDeflate::writeFinished(bool waitForAll) {
  const size_t queueLimit = workers_.size() + kQueuedBeyondWorkers;
  std::unique_lock<std::mutex> lock(mutex_);
  while (!unwritten_.empty()) {
    Band& front = *unwritten_.front();
    const bool mustWait = waitForAll || unwritten_.size() > queueLimit;
    if (mustWait) {
      deflated_.wait(lock, [&front] {
        return front.state == Band::State::Deflated || front.state == Band::State::Failed;
      });
    }
    if (front.state == Band::State::Failed) return false;
    if (front.state != Band::State::Deflated) return true;
    std::unique_ptr<Band> band = std::move(unwritten_.front());
    unwritten_.pop_front();
    lock.unlock();
    if (!writeFront(*band)) return false;
    lock.lock();
  }
  return true;
}

bool BandDeflate::writeFront(Band& band) {
  adler_ = adler32_combine(adler_, band.adler, static_cast<z_off_t>(band.inputSize));
  if (band.last) {
    for (int shift = 24; shift >= 0; shift -= 8)
      band.output.push_back(static_cast<unsigned char>(adler_ >> shift));
  }
  return sink_(band.output);
}

}  // namespace imbrix
