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
constexpr size_t kLargestBand = size_t{64} << 20;
// The bytes a deflater is given at a time.
constexpr size_t kStep = size_t{16} << 10;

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

unsigned long adlerOf(unsigned long adler, const unsigned char* data, size_t size) {
  return adler32_z(adler, data, size);
}

}  // namespace

// A raw deflate stream, ended on every path and reset for each band. Its
// bytes reach zlib in steps of kStep counted from the band's start, however
// they arrive, so that a band deflated from a copy is the same as one
// deflated as it comes.
class BandDeflate::Deflater {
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

  // A new band after `dictionary`, the bytes before it.
  bool begin(const Piece& dictionary) {
    staged_.clear();
    if (deflateReset(&stream_) != Z_OK) return false;
    return dictionary.empty() ||
           deflateSetDictionary(&stream_, dictionary.data(), static_cast<uInt>(dictionary.size())) ==
               Z_OK;
  }

  // Deflates what `data` completes of the band's steps after what `output`
  // holds, and keeps the rest for the next.
  bool feed(const unsigned char* data, size_t size, Piece& output) {
    while (size > 0) {
      if (staged_.empty() && size >= kStep) {
        if (!step(data, kStep, Z_NO_FLUSH, output)) return false;
        data += kStep;
        size -= kStep;
        continue;
      }
      const size_t taken = std::min(size, kStep - staged_.size());
      staged_.insert(staged_.end(), data, data + taken);
      data += taken;
      size -= taken;
      if (staged_.size() == kStep) {
        if (!step(staged_.data(), kStep, Z_NO_FLUSH, output)) return false;
        staged_.clear();
      }
    }
    return true;
  }

  // Ends the band with a sync flush or, for the last, the end of the stream.
  bool end(bool last, Piece& output) {
    const bool ended = step(staged_.data(), staged_.size(), last ? Z_FINISH : Z_SYNC_FLUSH, output);
    staged_.clear();
    return ended;
  }

  // feed() and end() of a band whose bytes are all there, in the same steps,
  // none of them copied.
  bool whole(const unsigned char* data, size_t size, bool last, Piece& output) {
    const size_t steps = size / kStep * kStep;
    for (size_t at = 0; at < steps; at += kStep) {
      if (!step(data + at, kStep, Z_NO_FLUSH, output)) return false;
    }
    return step(data + steps, size - steps, last ? Z_FINISH : Z_SYNC_FLUSH, output);
  }

 private:
  bool step(const unsigned char* data, size_t size, int flush, Piece& output) {
    stream_.next_in = const_cast<Bytef*>(data);
    stream_.avail_in = static_cast<uInt>(size);
    // Room for the step's worst case and a flush's marker; a step that
    // completes a block takes more, and goes round again.
    const size_t room = deflateBound(&stream_, static_cast<uLong>(size)) + 16;
    for (;;) {
      const size_t used = output.size();
      output.resize(used + room);
      stream_.next_out = output.data() + used;
      stream_.avail_out = static_cast<uInt>(room);
      const int result = deflate(&stream_, flush);
      const bool full = stream_.avail_out == 0;
      output.resize(used + room - stream_.avail_out);
      if (result == Z_STREAM_END) return true;
      if (result != Z_OK && result != Z_BUF_ERROR) return false;
      if (flush != Z_FINISH && stream_.avail_in == 0 && !full) return true;
    }
  }

  z_stream stream_{};
  bool ready_ = false;
  Piece staged_;  // the band's bytes since its last whole step
};

struct BandDeflate::Band {
  enum class State { Filling, Waiting, Deflated, Failed };

  bool copied = false;  // for a worker; else deflated as it came
  Piece dictionary;     // the 32 KiB before the band, for a worker
  Piece input;          // the band's bytes, for a worker
  size_t inputSize = 0;
  unsigned long adler = 0;
  Piece output;
  bool first = false;
  bool last = false;
  State state = State::Filling;

  // A worker's deflate of the copy; false when zlib or memory failed.
  bool deflate(Deflater& deflater) {
    try {
      output.clear();
      if (!deflater.begin(dictionary) || !deflater.whole(input.data(), input.size(), last, output)) {
        return false;
      }
      adler = adlerOf(adlerOf(0, nullptr, 0), input.data(), input.size());
      return true;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
};

BandDeflate::BandDeflate(int strategy, unsigned threads, BandSizes sizes, Sink sink)
    : sink_(std::move(sink)),
      sizes_(sizes),
      strategy_(strategy),
      threads_(threads),
      bandSize_(sizes.smallest),
      adler_(adlerOf(0, nullptr, 0)) {
  try {
    own_ = std::make_unique<Deflater>(strategy);
    failed_ = !own_->ready();
  } catch (const std::bad_alloc&) {
    failed_ = true;
  }
}

BandDeflate::~BandDeflate() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  queued_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

bool BandDeflate::add(const unsigned char* data, size_t size) {
  if (failed_) return false;
  try {
    while (size > 0 && !failed_) {
      if (!current_ && !beginBand()) {
        failed_ = true;
        break;
      }
      Band& band = *current_;
      const size_t limit = sized_ ? currentSize_ : sizes_.smallest;
      const size_t taken = std::min(size, limit - currentTaken_);
      if (band.copied) {
        band.input.insert(band.input.end(), data, data + taken);
      } else {
        failed_ = !own_->feed(data, taken, band.output);
        band.adler = adlerOf(band.adler, data, taken);
      }
      keepWindow(data, taken);
      currentTaken_ += taken;
      data += taken;
      size -= taken;
      if (failed_ || currentTaken_ < limit) continue;
      if (!sized_) {
        sizeBands(band.output.size());
        currentSize_ = bandSize_;
      }
      if (currentTaken_ == currentSize_) failed_ = !endBand(false);
    }
  } catch (const std::bad_alloc&) {
    failed_ = true;
  }
  return !failed_;
}

bool BandDeflate::finish() {
  if (failed_) return false;
  try {
    failed_ = (!current_ && !beginBand()) || !endBand(true);
    while (!failed_ && !unwritten_.empty()) failed_ = !writeFinished(true);
  } catch (const std::bad_alloc&) {
    failed_ = true;
  }
  return !failed_;
}

// The next band goes to a worker while a copy is free; else, where the
// workers are fewer than the threads asked for (the copies would not fit),
// the caller deflates it as its bytes come; else the caller waits for the
// band at the front to be written.
bool BandDeflate::beginBand() {
  if (!writeFinished(false)) return false;
  bool copy = false;
  if (sized_ && copiesAtOnce_ > 0) {
    const size_t inFlight = copiesAtOnce_ + (callerHelps_ ? 1 : 0);
    while (unwritten_.size() >= inFlight) {
      if (!writeFinished(true)) return false;
    }
    copy = copiesUnwritten_ < copiesAtOnce_;
  }
  current_ = spareBand();
  Band& band = *current_;
  band.copied = copy;
  band.first = !begun_;
  begun_ = true;
  band.adler = adlerOf(0, nullptr, 0);
  currentSize_ = bandSize_;
  currentTaken_ = 0;
  if (copy) {
    band.dictionary = window_;
    band.input.reserve(bandSize_);
    // The room the worker's deflate will likely take, taken here so that the
    // band's buffers stay where they were first made, band after band.
    band.output.reserve(expectedDeflated_ + expectedDeflated_ / 4 + 2 * kStep);
    return true;
  }
  if (band.first) band.output.assign(std::begin(kZlibHeader), std::end(kZlibHeader));
  return own_->begin(window_);
}

bool BandDeflate::endBand(bool last) {
  std::unique_ptr<Band> band = std::move(current_);
  band->last = last;
  band->inputSize = currentTaken_;
  if (band->copied) {
    submit(std::move(band));
  } else {
    if (!own_->end(last, band->output)) return false;
    const std::lock_guard<std::mutex> lock(mutex_);
    band->state = Band::State::Deflated;
    unwritten_.push_back(std::move(band));
  }
  // Every band after the first goes to the workers: the caller's deflater
  // gives its memory to their copies.
  if (copiesAtOnce_ > 0 && !callerHelps_) own_.reset();
  return writeFinished(false);
}

// What the first band's smallest size has deflated to so far (the blocks
// zlib has completed, the same whoever deflates) sets the size of every band,
// the first included, and the size the number of copies that fit.
void BandDeflate::sizeBands(size_t deflatedSoFar) {
  sized_ = true;
  if (sizes_.deflated != 0) {
    const size_t deflated = std::max<size_t>(deflatedSoFar, 1);
    const size_t wanted = sizes_.smallest * sizes_.deflated / deflated;
    bandSize_ = std::min(std::max(wanted, sizes_.smallest), kLargestBand);
  }
  expectedDeflated_ = bandSize_ * deflatedSoFar / sizes_.smallest;
  const size_t fit = sizes_.buffered / (bandSize_ + kWindow);
  startWorkers(std::min<size_t>(threads_, fit));
  copiesAtOnce_ = workers_.size();
  callerHelps_ = copiesAtOnce_ < threads_;
}

// A worker that cannot be started leaves its bands to the others, and with
// none started the caller's thread deflates them. The workers' deflaters are
// made here, as the bands' buffers are: a thread that allocates nothing gets
// no heap of its own, whose unused room would count in the run's memory.
void BandDeflate::startWorkers(size_t count) {
  const SignalsBlocked blocked;
  try {
    deflaters_.reserve(count);
    workers_.reserve(count);
    for (size_t i = 0; i < count; ++i) {
      auto deflater = std::make_unique<Deflater>(strategy_);
      if (!deflater->ready()) break;
      deflaters_.push_back(std::move(deflater));
      Deflater* own = deflaters_.back().get();
      workers_.emplace_back([this, own] { work(*own); });
    }
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
}

void BandDeflate::work(Deflater& deflater) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    queued_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    if (stopping_) return;
    Band* band = waiting_.front();
    waiting_.pop_front();
    lock.unlock();
    const bool deflated = band->deflate(deflater);
    lock.lock();
    band->state = deflated ? Band::State::Deflated : Band::State::Failed;
    deflated_.notify_all();
  }
}

void BandDeflate::submit(std::unique_ptr<Band> band) {
  Band& queued = *band;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    queued.state = Band::State::Waiting;
    unwritten_.push_back(std::move(band));
    waiting_.push_back(&queued);
  }
  ++copiesUnwritten_;
  queued_.notify_one();
}

// The window ends with the bytes just added, and holds the 32 KiB before the
// next band.
void BandDeflate::keepWindow(const unsigned char* data, size_t size) {
  if (size >= kWindow) {
    window_.assign(data + size - kWindow, data + size);
    return;
  }
  window_.insert(window_.end(), data, data + size);
  if (window_.size() > kWindow) {
    window_.erase(window_.begin(), window_.end() - static_cast<std::ptrdiff_t>(kWindow));
  }
}

// A band written before, with the room its buffers took, or a new one.
std::unique_ptr<BandDeflate::Band> BandDeflate::spareBand() {
  if (spare_.empty()) return std::make_unique<Band>();
  std::unique_ptr<Band> band = std::move(spare_.back());
  spare_.pop_back();
  band->input.clear();
  band->output.clear();
  band->state = Band::State::Filling;
  return band;
}

// Hands the deflated bands at the front to the sink, in order, and keeps
// them for their buffers; with `waitForFront`, waits for the first.
bool BandDeflate::writeFinished(bool waitForFront) {
  std::unique_lock<std::mutex> lock(mutex_);
  bool mayWait = waitForFront;
  while (!unwritten_.empty()) {
    Band& front = *unwritten_.front();
    if (mayWait) {
      deflated_.wait(lock, [&front] {
        return front.state == Band::State::Deflated || front.state == Band::State::Failed;
      });
      mayWait = false;
    }
    if (front.state == Band::State::Failed) return false;
    if (front.state != Band::State::Deflated) return true;
    std::unique_ptr<Band> band = std::move(unwritten_.front());
    unwritten_.pop_front();
    lock.unlock();
    const bool written = writeFront(*band);
    if (band->copied) --copiesUnwritten_;
    spare_.push_back(std::move(band));
    if (!written) return false;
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
