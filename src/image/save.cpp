#include "image/save.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "image/colour_profile.h"
#include "image/files/fault_guard.h"
#include "image/files/paths.h"
#include "image/files/replacement.h"
#include "image/files/spliced_file.h"
#include "image/files/write_all.h"
#include "image/formats/byte_source.h"
#include "image/formats/icon_directory.h"
#include "image/formats/png_chunks.h"
#include "image/formats/tiff_rewrite.h"
#include "image/library/bitmap_v5_writer.h"
#include "image/library/library_messages.h"
#include "image/library/png_alpha_kept.h"
#include "image/library/png_exif.h"
#include "image/library/png_in_bands.h"
#include "image/library/tiff_metadata.h"
#include "image/ownership.h"
#include "image/usable_cores.h"

namespace imbrix {

namespace {

// The encoder's view of where the encoded image goes: the new content's
// file, through a buffer straight to its descriptor, which stays open for
// the replacement; or memory. A stream of the C library would cost three
// more system calls a file to set up and take down, which a split into
// thousands of small files feels.
class EncoderStream {
 public:
  explicit EncoderStream(int descriptor) : descriptor_(descriptor) {}
  explicit EncoderStream(Bytes& memory) : memory_(&memory) {}

  FreeImageIO io() const { return {read, write, seek, tell}; }
  fi_handle handle() { return this; }

  // Puts `bytes` into the content once the encoder has written `at` bytes
  // of its own, the encoder writing on after them: for an encoder that only
  // writes in order and never asks where it is.
  void insertAt(std::uint64_t at, Bytes bytes) {
    insertionAt_ = at;
    insertion_ = std::move(bytes);
  }

  // The encoder's bytes. False once any write has failed.
  bool append(const void* data, size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    const std::uint64_t taken = taken_;
    taken_ += size;
    if (insertion_.empty() || taken_ < insertionAt_) return appendAsGiven(bytes, size);
    const auto before = static_cast<size_t>(insertionAt_ - taken);
    const Bytes insertion = std::move(insertion_);
    insertion_.clear();
    return appendAsGiven(bytes, before) &&
           appendAsGiven(reinterpret_cast<const char*>(insertion.data()), insertion.size()) &&
           appendAsGiven(bytes + before, size - before);
  }

  // False once any write has failed (a full disk).
  bool flush() {
    writeAt(buffer_, used_, position_);
    position_ += static_cast<off_t>(used_);
    used_ = 0;
    return !failed_;
  }

  // Empties the destination for another attempt at the whole content; false
  // when it could not be emptied.
  bool restart() {
    position_ = 0;
    used_ = 0;
    failed_ = false;
    if (memory_ == nullptr) return ftruncate(descriptor_, 0) == 0;
    memory_->clear();
    return true;
  }

  // Zeroes the fields of the icon's bitmap headers that the format asks to
  // be zero, where the library's writer puts the image's resolution and
  // colour count; for after the encoder's last write has been flushed.
  // False once any write failed.
  bool completeIcon() {
    std::vector<ByteEdit> zeroes;
    for (const std::uint64_t at : lookAtWritten(nonZeroReservedIconFields)) {
      zeroes.push_back({at, Bytes(4, 0)});
    }
    apply(zeroes);
    return !failed_;
  }

  // Puts the fields the library's TIFF writer leaves out (tiff_rewrite.h)
  // and the image's orientation (tiff_metadata.h) into what it wrote, as
  // completeIcon does.
  bool completeTiff(FIBITMAP* image) {
    apply(lookAtWritten(declareAlphaSample));
    // Of the first directory as it now stands, moved or not.
    apply(lookAtWritten([image](const ByteSource& written) {
      std::vector<ByteEdit> orientation;
      if (std::optional<ByteEdit> edit = orientationEdit(image, written)) {
        orientation.push_back(std::move(*edit));
      }
      return orientation;
    }));
    return !failed_;
  }

 private:
  // False once any write has failed.
  bool appendAsGiven(const char* data, size_t size) {
    if (used_ + size > sizeof buffer_ && !flush()) return false;
    if (size > sizeof buffer_) {
      writeAt(data, size, position_);
      position_ += static_cast<off_t>(size);
    } else {
      std::memcpy(buffer_ + used_, data, size);
      used_ += size;
    }
    return !failed_;
  }

  // What `look` makes of the content written so far.
  template <typename Look>
  std::invoke_result_t<Look&, const ByteSource&> lookAtWritten(Look look) const {
    if (memory_ != nullptr) return look(MemorySource(memory_->data(), memory_->size()));
    return look(DescriptorSource(descriptor_));
  }

  void apply(const std::vector<ByteEdit>& edits) {
    for (const ByteEdit& edit : edits) {
      writeAt(reinterpret_cast<const char*>(edit.bytes.data()), edit.bytes.size(),
              static_cast<off_t>(edit.at));
    }
  }

  static EncoderStream& of(fi_handle handle) { return *static_cast<EncoderStream*>(handle); }

  static unsigned DLL_CALLCONV write(void* data, unsigned size, unsigned count, fi_handle handle) {
    return of(handle).append(data, size_t{size} * count) ? count : 0;
  }

  static unsigned DLL_CALLCONV read(void* data, unsigned size, unsigned count, fi_handle handle) {
    EncoderStream& self = of(handle);
    if (size == 0 || !self.flush()) return 0;
    const ssize_t got = self.readAt(data, size_t{size} * count, self.position_);
    if (got <= 0) return 0;
    self.position_ += got;
    return static_cast<unsigned>(static_cast<size_t>(got) / size);
  }

  static int DLL_CALLCONV seek(fi_handle handle, long offset, int origin) {
    EncoderStream& self = of(handle);
    if (!self.flush()) return -1;
    off_t base = origin == SEEK_CUR ? self.position_ : 0;
    if (origin == SEEK_END && !self.endOfContent(base)) return -1;
    if (base + offset < 0) return -1;
    self.position_ = base + offset;
    return 0;
  }

  static long DLL_CALLCONV tell(fi_handle handle) {
    const EncoderStream& self = of(handle);
    return static_cast<long>(self.position_ + static_cast<off_t>(self.used_));
  }

  void writeAt(const char* data, size_t size, off_t at) {
    if (failed_ || size == 0) return;
    if (memory_ == nullptr) {
      failed_ = !writeAllAt(descriptor_, data, size, static_cast<std::uint64_t>(at));
      return;
    }
    const auto from = static_cast<size_t>(at);
    if (memory_->size() < from + size) memory_->resize(from + size);
    std::memcpy(memory_->data() + from, data, size);
  }

  ssize_t readAt(void* data, size_t size, off_t at) const {
    if (memory_ == nullptr) return pread(descriptor_, data, size, at);
    const auto from = static_cast<size_t>(at);
    if (from >= memory_->size()) return 0;
    const size_t got = std::min(size, memory_->size() - from);
    std::memcpy(data, memory_->data() + from, got);
    return static_cast<ssize_t>(got);
  }

  bool endOfContent(off_t& end) const {
    if (memory_ != nullptr) {
      end = static_cast<off_t>(memory_->size());
      return true;
    }
    struct stat info;
    if (fstat(descriptor_, &info) != 0) return false;
    end = info.st_size;
    return true;
  }

  int descriptor_ = -1;
  Bytes* memory_ = nullptr;
  std::uint64_t taken_ = 0;  // bytes the encoder has written
  std::uint64_t insertionAt_ = 0;
  Bytes insertion_;  // none once inserted
  off_t position_ = 0;  // where the buffer's first byte goes
  size_t used_ = 0;
  bool failed_ = false;
  char buffer_[1 << 16];
};

// True when a palette entry of the image is not opaque; with `partly`, when
// one is neither opaque nor wholly transparent.
bool hasTransparentEntry(FIBITMAP* image, bool partly) {
  const BYTE* table = FreeImage_GetTransparencyTable(image);
  const unsigned count = FreeImage_GetTransparencyCount(image);
  for (unsigned entry = 0; entry < count; ++entry) {
    if (table[entry] != 0xFF && (!partly || table[entry] != 0)) return true;
  }
  return false;
}

// A bitmap has no place for a palette's transparency that readers read, an
// icon entry's mask only hides a pixel or shows it, and the library's TARGA
// writer puts a transparency table into a colour map of 32-bit entries,
// which Pillow refuses and GraphicsMagick reads without alpha. So a palette
// image whose transparency the format cannot hold is written as the 32-bit
// image it shows, and a TARGA's palette whose every entry is opaque without
// its table. Nothing when the image goes as it stands.
ImagePtr imageTheWriterTakes(FREE_IMAGE_FORMAT format, FIBITMAP* image) {
  if ((format != FIF_BMP && format != FIF_TARGA && format != FIF_ICO) ||
      FreeImage_GetBPP(image) > 8 || FreeImage_IsTransparent(image) == FALSE) {
    return nullptr;
  }
  if (hasTransparentEntry(image, format == FIF_ICO)) {
    ImagePtr shown(FreeImage_ConvertTo32Bits(image));
    keepProfile(image, shown.get());
    return shown;
  }
  if (format != FIF_TARGA) return nullptr;
  ImagePtr opaque(FreeImage_Clone(image));
  if (opaque) FreeImage_SetTransparent(opaque.get(), FALSE);
  return opaque;
}

// The bytes of an image's pixels as the library holds them.
size_t pixelBytes(FIBITMAP* image) {
  return size_t{FreeImage_GetPitch(image)} * FreeImage_GetHeight(image);
}

// The pixel bytes from which a PNG is deflated in bands: below them the
// second pass over the rows costs more than the threads gain.
constexpr size_t kBandedPngBytes = size_t{4} << 20;

// Bands of 64 KiB of filtered rows at least, so that every core gets bands
// on images of a few megabytes and the copies in flight take little memory,
// and of 32 KiB deflated, so that the few dozen bytes each band costs stay
// about a thousandth of the file, under what the library's writer spends on
// its chunks of 8 KiB (12 bytes each), which one chunk a band saves. The
// copies for the workers take a sixteenth of the image's own memory at most,
// or 2 MiB.
BandSizes pngBands(FIBITMAP* image) {
  constexpr size_t kSmallest = size_t{64} << 10;
  constexpr size_t kDeflated = size_t{32} << 10;
  constexpr size_t kLeastBuffered = size_t{2} << 20;
  return {kSmallest, kDeflated, std::max(kLeastBuffered, pixelBytes(image) / 16)};
}

// A large PNG is deflated in bands, on every core the run may use: the
// bands, and so the file's bytes, follow from the image alone, whoever
// deflates them.
bool encodePngInBands(EncoderStream& stream, FIBITMAP* image) {
  const auto toStream = [&stream](const unsigned char* data, size_t size) {
    return stream.append(data, size);
  };
  const unsigned cores = usableCores();
  const unsigned workers = cores > 1 ? cores : 0;
  const bool encoded = writePngInBands(image, toStream, workers, pngBands(image));
  return stream.flush() && encoded;
}

// The one encoder of the tool: the library's writer into the stream, and the
// mends around it: the palettes a format cannot hold, the bitmaps the tool
// writes itself, the fields the icon and TIFF writers get wrong or leave
// out. True only when the encoder succeeded and every byte reached its
// destination.
bool encode(EncoderStream& stream, FREE_IMAGE_FORMAT format, FIBITMAP* given, int flags) {
  const ImagePtr taken = imageTheWriterTakes(format, given);
  FIBITMAP* image = taken ? taken.get() : given;
  if (format == FIF_TIFF) dropExifOnlyMainTags(image);
  // The one chunk the library's PNG writer cannot be given, ahead of all of
  // its own, so that both ways of writing a PNG carry it.
  if (format == FIF_PNG) {
    if (std::optional<Bytes> exif = exifChunkOf(image)) {
      stream.insertAt(kPngAfterHeader, std::move(*exif));
    }
  }
  if (format == FIF_PNG && flags == 0 && pixelBytes(image) >= kBandedPngBytes) {
    return encodePngInBands(stream, image);
  }
  FreeImageIO io = stream.io();
  const bool encoded =
      format == FIF_BMP && needsBitmapV5(image)
          ? writeBitmapV5(image, io, stream.handle())
          : FreeImage_SaveToHandle(format, image, &io, stream.handle(), flags) != FALSE;
  if (!stream.flush() || !encoded) return false;
  if (format == FIF_ICO) return stream.completeIcon();
  return format != FIF_TIFF || stream.completeTiff(image);
}

// libpng refuses to write an ICC profile it finds faulty (a length field
// that does not match the profile, an RGB profile on a grey image), and the
// save fails with it although the image is sound: such an image is written
// without its profile. The icon writer, refused an entry it stores as PNG,
// says why and stores the entry as a bitmap instead, which a reader of
// 256-pixel entries may not expect: it too is given the image without its
// profile. libpng's complaint about the profile it refused is dropped: the
// second attempt's own reports tell how the save went.
bool encodeWithProfile(EncoderStream& stream, FREE_IMAGE_FORMAT format, FIBITMAP* image) {
  if (FreeImage_GetICCProfile(image)->size == 0) return encode(stream, format, image, 0);
  {
    LibraryMessageHold hold;
    const bool encoded = encode(stream, format, image, 0);
    if (encoded && (format != FIF_ICO || hold.take().empty())) {
      hold.release();
      return true;
    }
  }
  FreeImage_DestroyICCProfile(image);
  return stream.restart() && encode(stream, format, image, 0);
}

// An image the library's writer would store as RGB, written as RGBA by libpng
// alone, with the chunks the writer makes of the image's first pixel: the
// pixels are encoded once, and the file is the one the writer's RGB file,
// rewritten as RGBA, would be.
bool encodePngAlphaKept(EncoderStream& stream, FIBITMAP* image) {
  const ImagePtr firstPixel(FreeImage_Copy(image, 0, 0, 1, 1));
  if (!firstPixel) return false;
  Bytes writerFile;
  EncoderStream writerStream(writerFile);
  Bytes rgba;
  return encodeWithProfile(writerStream, FIF_PNG, firstPixel.get()) &&
         writeAlphaKept(image, writerFile, rgba) && stream.append(rgba.data(), rgba.size()) &&
         stream.flush();
}

// What saveImage writes, into `stream`.
bool encodeImage(EncoderStream& stream, FREE_IMAGE_FORMAT format, FIBITMAP* image,
                 OpaqueAlpha alpha) {
  if (format == FIF_PNG && alpha == OpaqueAlpha::Kept && writerDropsAlpha(image)) {
    return encodePngAlphaKept(stream, image);
  }
  if (format == FIF_PNG || format == FIF_ICO) return encodeWithProfile(stream, format, image);
  return encode(stream, format, image, 0);
}

// The same report the library gives when it cannot open a save's target,
// printed here: the library would format the name into a buffer that a long
// one overflows.
void reportUnopenable(const char* path) {
  printLibraryMessage("FreeImage_Save: failed to open file ", path);
}

// A commit of a complete content, reported as the library reports a target
// it cannot open.
bool reportedCommit(const Replacement& replacement, const char* path, bool committed) {
  if (!committed && replacement.targetRefused()) reportUnopenable(path);
  return committed;
}

}  // namespace

bool saveFile(const char* path, const std::function<bool(int)>& writeContent,
              Durability durability) {
  noteFileInProgress(path);
  Replacement replacement(path, durability);
  if (!replacement.created()) {
    reportUnopenable(path);
    return false;
  }
  if (!writeContent(replacement.descriptor())) return false;
  return reportedCommit(replacement, path, replacement.commit());
}

bool saveImage(FREE_IMAGE_FORMAT format, FIBITMAP* image, const char* path, Durability durability,
               OpaqueAlpha alpha) {
  return saveFile(
      path,
      [&](int descriptor) {
        EncoderStream stream(descriptor);
        return encodeImage(stream, format, image, alpha);
      },
      durability);
}

PendingSave::PendingSave(const std::string& nameInFolder, FREE_IMAGE_FORMAT format,
                         FIBITMAP* image, OpaqueAlpha alpha)
    : file_(Unnamed{}, directoryOf(nameInFolder)) {
  reports_ = HeldReports([&] {
    if (file_.created()) {
      EncoderStream stream(file_.descriptor());
      encoded_ = encodeImage(stream, format, image, alpha);
    } else {
      EncoderStream stream(memory_);
      encoded_ = encodeImage(stream, format, image, alpha);
    }
  });
}

bool PendingSave::saveAs(const std::string& path) {
  if (!encoded_) return false;
  if (!file_.created()) {
    return saveFile(path.c_str(), [&](int descriptor) {
      reports_.print();
      return writeAll(descriptor, memory_.data(), memory_.size());
    });
  }
  noteFileInProgress(path.c_str());
  reports_.print();
  return reportedCommit(file_, path.c_str(), file_.commitAs(path));
}

bool saveSplice(const char* path, const ByteSource& source, const Splice& splice) {
  return saveFile(path, [&](int descriptor) { return writeSplice(descriptor, source, splice); });
}

EncodedPage::EncodedPage(FREE_IMAGE_FORMAT format, FIBITMAP* image, int flags) {
  EncoderStream stream(bytes_);
  encoded_ = encode(stream, format, image, flags);
}

MemorySource EncodedPage::bytes() const {
  return encoded_ ? MemorySource(bytes_.data(), bytes_.size()) : MemorySource(nullptr, 0);
}

}  // namespace imbrix
