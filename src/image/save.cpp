#include "image/save.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "image/files/fault_guard.h"
#include "image/files/replacement.h"
#include "image/files/spliced_file.h"
#include "image/files/write_all.h"
#include "image/formats/byte_source.h"
#include "image/formats/tiff_directory.h"
#include "image/library/library_messages.h"
#include "image/library/tiff_metadata.h"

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

  // False once any write has failed (a full disk).
  bool flush() {
    writeAt(buffer_, used_, position_);
    position_ += static_cast<off_t>(used_);
    used_ = 0;
    return !failed_;
  }

  // Puts the fields the library's TIFF writer leaves out (tiff_directory.h)
  // into what it wrote; for after the encoder's last write has been flushed.
  // False once any write failed.
  bool completeTiff() {
    const std::vector<ByteEdit> edits =
        memory_ != nullptr ? declareAlphaSample(MemorySource(memory_->data(), memory_->size()))
                           : declareAlphaSample(DescriptorSource(descriptor_));
    for (const ByteEdit& edit : edits) {
      writeAt(reinterpret_cast<const char*>(edit.bytes.data()), edit.bytes.size(),
              static_cast<off_t>(edit.at));
    }
    return !failed_;
  }

 private:
  static EncoderStream& of(fi_handle handle) { return *static_cast<EncoderStream*>(handle); }

  static unsigned DLL_CALLCONV write(void* data, unsigned size, unsigned count, fi_handle handle) {
    EncoderStream& self = of(handle);
    const size_t total = size_t{size} * count;
    if (self.used_ + total > sizeof self.buffer_ && !self.flush()) return 0;
    if (total > sizeof self.buffer_) {
      self.writeAt(static_cast<const char*>(data), total, self.position_);
      self.position_ += static_cast<off_t>(total);
    } else {
      std::memcpy(self.buffer_ + self.used_, data, total);
      self.used_ += total;
    }
    return self.failed_ ? 0 : count;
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
  off_t position_ = 0;  // where the buffer's first byte goes
  size_t used_ = 0;
  bool failed_ = false;
  char buffer_[1 << 16];
};

// The one encoder of the tool: the library's writer into the stream, and the
// TIFF writer's mends around it. True only when the encoder succeeded and
// every byte reached its destination.
bool encode(EncoderStream& stream, FREE_IMAGE_FORMAT format, FIBITMAP* image, int flags) {
  if (format == FIF_TIFF) dropExifOnlyMainTags(image);
  FreeImageIO io = stream.io();
  const bool encoded = FreeImage_SaveToHandle(format, image, &io, stream.handle(), flags) != FALSE;
  if (!stream.flush() || !encoded) return false;
  return format != FIF_TIFF || stream.completeTiff();
}

bool encodeInto(int descriptor, FREE_IMAGE_FORMAT format, FIBITMAP* image) {
  EncoderStream stream(descriptor);
  return encode(stream, format, image, 0);
}

// libpng refuses to write an ICC profile it finds faulty (a length field
// that does not match the profile, an RGB profile on a grey image), and the
// save fails with it although the image is sound: such an image is written
// without its profile. libpng's complaint about the profile it refused is
// dropped: the second attempt's own reports tell how the save went.
bool encodePngInto(int descriptor, FIBITMAP* image) {
  if (FreeImage_GetICCProfile(image)->size == 0) return encodeInto(descriptor, FIF_PNG, image);
  {
    LibraryMessageHold hold;
    if (encodeInto(descriptor, FIF_PNG, image)) {
      hold.release();
      return true;
    }
  }
  FreeImage_DestroyICCProfile(image);
  return ftruncate(descriptor, 0) == 0 && encodeInto(descriptor, FIF_PNG, image);
}

// The same report the library gives when it cannot open a save's target,
// printed here: the library would format the name into a buffer that a long
// one overflows.
void reportUnopenable(const char* path) {
  printLibraryMessage("FreeImage_Save: failed to open file ", path);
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
  if (replacement.commit()) return true;
  if (replacement.targetRefused()) reportUnopenable(path);
  return false;
}

bool saveImage(FREE_IMAGE_FORMAT format, FIBITMAP* image, const char* path, Durability durability) {
  return saveFile(
      path,
      [&](int descriptor) {
        return format == FIF_PNG ? encodePngInto(descriptor, image)
                                 : encodeInto(descriptor, format, image);
      },
      durability);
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
