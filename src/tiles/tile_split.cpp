#include "tiles/tile_split.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/messages.h"
#include "image/files/write_all.h"
#include "image/formats/byte_source.h"
#include "image/input_file.h"
#include "image/library/library_messages.h"
#include "image/load.h"
#include "image/ownership.h"
#include "image/save.h"
#include "image/sandbox/sandbox.h"
#include "image/usable_cores.h"
#include "single/depth.h"
#include "tiles/blank.h"
#include "tiles/cell_image.h"
#include "tiles/tile_grid.h"
#include "tiles/tile_name.h"

namespace imbrix {

namespace {

struct Split {
  FREE_IMAGE_FORMAT source;
  FIBITMAP* grid;
  TileSize tile;
  TileGrid cells;
  const char* prefix;
  const char* suffix;

  std::uint64_t cellCount() const { return std::uint64_t{cells.columns} * cells.rows; }
  Cell cellAt(std::uint64_t index) const {
    return Cell{static_cast<std::int64_t>(index % cells.columns),
                static_cast<std::int64_t>(index / cells.columns)};
  }
};

bool saveTile(const Split& split, FIBITMAP* tileImage, const std::string& name) {
  return saveImage(split.source, tileImage, name.c_str(), Durability::Ordinary, OpaqueAlpha::Kept);
}

// One core: each cell copied, tested and saved in turn.
void splitOnOneCore(const Split& split, ImagePtr& grid) {
  // Blank cells take no number: it counts the files written so far.
  std::uint64_t tileNumber = 0;
  for (std::uint64_t index = 0; index < split.cellCount(); ++index) {
    ImagePtr tileImage = copyCell(split.grid, split.tile, split.cellAt(index));
    if (!tileImage) {
      release(grid);
      fail("Failed to create tile");
    }
    // Copied, then tested: a test in the grid itself, to spare the blank
    // cells their copy, made no difference a whole split could measure.
    if (isBlankImage(tileImage.get())) {
      release(tileImage);
      continue;
    }
    const std::string name = buildTileName(split.prefix, tileNumber, split.suffix);
    if (!saveTile(split, tileImage.get(), name)) {
      release(tileImage, grid);
      fail("Failed to save ", name);
    }
    release(tileImage);
    ++tileNumber;
  }
}

// What a worker made of one cell, with the library's reports of its copy
// and of its encoding kept back for the main thread to print in order.
struct CellWork {
  bool copied = false;
  bool blank = false;
  bool encoded = false;
  Bytes file;
  std::vector<std::string> copyReports;
  std::vector<std::string> encodeReports;
};

void printReports(const std::vector<std::string>& reports) {
  for (const std::string& report : reports) printLibraryMessage(report.c_str());
}

// The encoded file, read back from the worker's memory file.
bool readBack(int memory, Bytes& file) {
  const off_t size = lseek(memory, 0, SEEK_END);
  if (size < 0) return false;
  file.resize(static_cast<std::size_t>(size));
  return DescriptorSource(memory, file.size()).read(0, file.data(), file.size());
}

// Every core copies, tests and encodes cells, each worker taking the next
// run of cells in reading order, at most a window ahead of the main thread,
// which names and writes the tiles in that order: the same files, names,
// bytes and reports as on one core, and the first cell in order that fails
// decides the message. The tiles are encoded into memory and written by the
// main thread through the one save of the tool; a tile whose bytes do not
// reach its file is encoded again there, so that the failure reads as it
// always has.
class ParallelSplit {
 public:
  ParallelSplit(const Split& split, unsigned workers)
      : split_(split), window_(std::uint64_t{workers} * 4), slots_(window_) {
    for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
  }

  ~ParallelSplit() { stop(); }
  ParallelSplit(const ParallelSplit&) = delete;
  ParallelSplit& operator=(const ParallelSplit&) = delete;

  // Waits for the workers to end; for failure paths, before fail().
  void stop() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    claimable_.notify_all();
    for (std::thread& worker : workers_) {
      if (worker.joinable()) worker.join();
    }
  }

  void run(ImagePtr& grid) {
    std::uint64_t tileNumber = 0;
    for (std::uint64_t run = 0; run * kRunLength < split_.cellCount(); ++run) {
      const std::vector<CellWork> cells = takeInOrder(run);
      for (std::size_t i = 0; i < cells.size(); ++i) {
        const CellWork& work = cells[i];
        printReports(work.copyReports);
        if (!work.copied) {
          stop();
          release(grid);
          fail("Failed to create tile");
        }
        if (work.blank) continue;
        const std::string name = buildTileName(split_.prefix, tileNumber, split_.suffix);
        if (!write(run * kRunLength + i, work, name)) {
          stop();
          release(grid);
          fail("Failed to save ", name);
        }
        ++tileNumber;
      }
    }
    stop();
  }

 private:
  // Cells a worker takes at once: few enough to share a small sheet among
  // the cores, enough that the threads seldom wait for each other.
  static constexpr std::uint64_t kRunLength = 32;

  struct Slot {
    std::uint64_t run = 0;
    bool ready = false;
    std::vector<CellWork> cells;
  };

  bool write(std::uint64_t index, const CellWork& work, const std::string& name) {
    return saveFile(name.c_str(), [&](int descriptor) {
      if (work.encoded && writeAll(descriptor, work.file.data(), work.file.size())) {
        printReports(work.encodeReports);
        return true;
      }
      if (ftruncate(descriptor, 0) != 0 || lseek(descriptor, 0, SEEK_SET) != 0) return false;
      const ImagePtr tileImage = copyCell(split_.grid, split_.tile, split_.cellAt(index));
      return tileImage && encodeImageInto(descriptor, split_.source, tileImage.get(),
                                          OpaqueAlpha::Kept);
    });
  }

  std::vector<CellWork> takeInOrder(std::uint64_t run) {
    std::unique_lock<std::mutex> lock(mutex_);
    Slot& slot = slots_[run % window_];
    done_.wait(lock, [&] { return slot.ready && slot.run == run; });
    std::vector<CellWork> cells = std::move(slot.cells);
    slot.ready = false;
    consumed_ = run + 1;
    lock.unlock();
    claimable_.notify_all();
    return cells;
  }

  void work() {
    const int memory = memfd_create("imbrix-tile", MFD_CLOEXEC);
    for (;;) {
      std::uint64_t run = 0;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        claimable_.wait(lock, [&] { return stopping_ || next_ < consumed_ + window_; });
        if (stopping_ || next_ * kRunLength >= split_.cellCount()) break;
        run = next_++;
      }
      std::vector<CellWork> cells;
      const std::uint64_t end = std::min((run + 1) * kRunLength, split_.cellCount());
      for (std::uint64_t index = run * kRunLength; index < end; ++index) {
        cells.push_back(make(index, memory));
        if (!cells.back().copied) break;
      }
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        Slot& slot = slots_[run % window_];
        slot.cells = std::move(cells);
        slot.run = run;
        slot.ready = true;
      }
      done_.notify_one();  // only the main thread waits for a run
    }
    if (memory >= 0) close(memory);
  }

  CellWork make(std::uint64_t index, int memory) const {
    CellWork work;
    LibraryMessageHold copyHold;
    ImagePtr tileImage = copyCell(split_.grid, split_.tile, split_.cellAt(index));
    work.copyReports = copyHold.take();
    work.copied = tileImage != nullptr;
    if (!work.copied) return work;
    work.blank = isBlankImage(tileImage.get());
    if (work.blank || memory < 0) return work;
    LibraryMessageHold encodeHold;
    work.encoded = ftruncate(memory, 0) == 0 && lseek(memory, 0, SEEK_SET) == 0 &&
                   encodeImageInto(memory, split_.source, tileImage.get(), OpaqueAlpha::Kept) &&
                   readBack(memory, work.file);
    work.encodeReports = encodeHold.take();
    return work;
  }

  const Split& split_;
  const std::uint64_t window_;  // runs
  std::vector<Slot> slots_;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable claimable_;  // a run may be taken, or the split stops
  std::condition_variable done_;       // a run's work is in its slot
  std::uint64_t next_ = 0;             // the next run a worker takes
  std::uint64_t consumed_ = 0;         // the runs the main thread has taken
  bool stopping_ = false;
};

}  // namespace

void splitTiles(FREE_IMAGE_FORMAT source, int tileWidth, int tileHeight, const char* tiledFile,
                const char* prefix, const char* suffix) {
  const InputFile input(tiledFile);
  enterSandbox();
  LoadResult loaded = loadImage(source, input);
  if (!loaded.image) fail(loaded.failure, tiledFile);
  ImagePtr grid = normalizeDepth(std::move(loaded.image));

  const TileSize tile{tileWidth, tileHeight};
  const Split split{source,
                    grid.get(),
                    tile,
                    tileGridOf(FreeImage_GetWidth(grid.get()), FreeImage_GetHeight(grid.get()), tile),
                    prefix,
                    suffix};
  const unsigned cores = usableCores();
  if (cores == 1 || split.cellCount() < 2) {
    splitOnOneCore(split, grid);
  } else {
    ParallelSplit(split, cores).run(grid);
  }
  release(grid);
}

}  // namespace imbrix
