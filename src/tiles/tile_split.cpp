#include "tiles/tile_split.h"

#include <sys/resource.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/messages.h"
#include "image/held_reports.h"
#include "image/input_file.h"
#include "image/load.h"
#include "image/ownership.h"
#include "image/sandbox_entry.h"
#include "image/save.h"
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

// Where a split stands: the next cell to handle and the number of the next
// tile to write (blank cells take no number).
struct Position {
  std::uint64_t cell = 0;
  std::uint64_t tileNumber = 0;
};

// One core: each cell copied, tested and saved in turn, from `from` on.
void splitOnOneCore(const Split& split, ImagePtr& grid, const Position from) {
  std::uint64_t tileNumber = from.tileNumber;
  for (std::uint64_t index = from.cell; index < split.cellCount(); ++index) {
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
    if (!saveImage(split.source, tileImage.get(), name.c_str(), Durability::Ordinary,
                   OpaqueAlpha::Kept)) {
      release(tileImage, grid);
      fail("Failed to save ", name);
    }
    release(tileImage);
    ++tileNumber;
  }
}

// Cells a worker takes at once: few enough to share a small sheet among the
// cores, enough that the threads seldom wait for each other.
constexpr std::uint64_t kRunLength = 32;

// The runs that may be made ahead of the main thread: enough to keep every
// worker busy, few enough that the open files they hold, one a tile, with
// those of the run being named, stay within half of what the process may
// hold open. 0 where that leaves no room for one run ahead.
std::uint64_t runsAhead(unsigned workers) {
  std::uint64_t runs = std::uint64_t{workers} * 4;
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
    const std::uint64_t room = files.rlim_cur / 2 / kRunLength;
    runs = std::min(runs, room > 0 ? room - 1 : 0);
  }
  return runs;
}

// What a worker made of one cell: the tile encoded ahead of its name, with
// the library's reports of the copy kept back for the main thread to print
// in order.
struct CellWork {
  bool copied = false;
  bool blank = false;
  HeldReports copyReports;
  std::unique_ptr<PendingSave> tile;
};

// Every core copies, tests and encodes cells, each worker taking the next
// run of cells in reading order, at most a window ahead of the main thread.
// A worker encodes each tile into an unnamed file of the tiles' folder; the
// main thread gives the files their names in reading order, which costs it
// a link each: the same files, names, bytes and reports as on one core, and
// the first cell in order that fails decides the message, with no later tile
// named. A tile whose encode failed on a worker, which may have met a disk
// filled by the tiles after it, is where the split goes on on one core, as
// if nothing after it had been made.
class ParallelSplit {
 public:
  ParallelSplit(const Split& split, unsigned workers, std::uint64_t window)
      : split_(split),
        firstName_(buildTileName(split.prefix, 0, split.suffix)),
        window_(window),
        slots_(window_) {
    for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
  }

  ~ParallelSplit() { stop(); }
  ParallelSplit(const ParallelSplit&) = delete;
  ParallelSplit& operator=(const ParallelSplit&) = delete;

  // Waits for the workers to end and drops what they made; for failure
  // paths, before fail().
  void stop() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    claimable_.notify_all();
    for (std::thread& worker : workers_) {
      if (worker.joinable()) worker.join();
    }
    slots_.clear();
  }

  // Names the tiles in order; where a worker's encode failed, the position
  // the split is to go on from on one core, else nothing.
  std::optional<Position> run(ImagePtr& grid) {
    std::uint64_t tileNumber = 0;
    for (std::uint64_t run = 0; run * kRunLength < split_.cellCount(); ++run) {
      const std::vector<CellWork> cells = takeInOrder(run);
      for (std::size_t i = 0; i < cells.size(); ++i) {
        const CellWork& work = cells[i];
        if (work.tile && !work.tile->encoded()) {
          stop();
          return Position{run * kRunLength + i, tileNumber};
        }
        work.copyReports.print();
        if (!work.copied) {
          stop();
          release(grid);
          fail("Failed to create tile");
        }
        if (work.blank) continue;
        const std::string name = buildTileName(split_.prefix, tileNumber, split_.suffix);
        if (!work.tile->saveAs(name)) {
          stop();
          release(grid);
          fail("Failed to save ", name);
        }
        ++tileNumber;
      }
    }
    stop();
    return std::nullopt;
  }

 private:
  struct Slot {
    std::uint64_t run = 0;
    bool ready = false;
    std::vector<CellWork> cells;
  };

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
        cells.push_back(make(index));
        const CellWork& made = cells.back();
        if (!made.copied || (made.tile && !made.tile->encoded())) break;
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
  }

  CellWork make(std::uint64_t index) const {
    CellWork work;
    ImagePtr tileImage;
    work.copyReports = HeldReports(
        [&] { tileImage = copyCell(split_.grid, split_.tile, split_.cellAt(index)); });
    work.copied = tileImage != nullptr;
    if (!work.copied) return work;
    work.blank = isBlankImage(tileImage.get());
    if (!work.blank) {
      work.tile = std::make_unique<PendingSave>(firstName_, split_.source, tileImage.get(),
                                                OpaqueAlpha::Kept);
    }
    return work;
  }

  const Split& split_;
  const std::string firstName_;  // names the folder of every tile
  const std::uint64_t window_;   // runs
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
  const std::uint64_t window = cores > 1 && split.cellCount() > 1 ? runsAhead(cores) : 0;
  // From the first cell, or from the one whose encode failed on a worker.
  std::optional<Position> onOneCore = Position{};
  if (window > 0) onOneCore = ParallelSplit(split, cores, window).run(grid);
  if (onOneCore) splitOnOneCore(split, grid, *onOneCore);
  release(grid);
}

}  // namespace imbrix
