#include "image/save.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>

#include "cli/messages.h"
#include "image/files/fault_guard.h"
#include "image/files/replacement.h"
#include "image/files/spliced_file.h"
#include "image/files/write_all.h"
#include "image/formats/byte_source.h"
#include "image/formats/tiff_directory.h"
#include "image/library/tiff_metadata.h"

namespace imbrix {

namespace {

// The encoder's view of the new content's file: buffered writes straight to
// its descriptor, which stays open for the replacement. A stream of the C
// library would cost three more system calls a file to set up and take
// down, which a split into thousands of small files feels.
class DescriptorStream {
 public:
  explicit DescriptorStream(int descriptor) : descriptor_(descriptor) {}

  FreeImageIO io() const { return {read, write, seek, tell}; }
  fi_handle handle() { return this; }

  // Writes the edit's bytes where it says, straight to the file: for after
  // the encoder's last write has been flushed. False once any write failed.
  bool overwrite(const ByteEdit& edit) {
    writeAt(reinterpret_cast<const char*>(edit.bytes.data()), edit.bytes.size(),
            static_cast<off_t>(edit.at));
    return !failed_;
  }

  // False once any write has failed (a full disk).
  bool flush() {
    writeAt(buffer_, used_, position_);
    position_ += static_cast<off_t>(used_);
    used_ = 0;
    return !failed_;
  }

 private:
  static DescriptorStream& of(fi_handle handle) { return *static_cast<DescriptorStream*>(handle); }

  static unsigned DLL_CALLCONV write(void* data, unsigned size, unsigned count, fi_handle handle) {
    DescriptorStream& self = of(handle);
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
    DescriptorStream& self = of(handle);
    if (size == 0 || !self.flush()) return 0;
    const ssize_t got = pread(self.descriptor_, data, size_t{size} * count, self.position_);
    if (got <= 0) return 0;
    self.position_ += got;
    return static_cast<unsigned>(static_cast<size_t>(got) / size);
  }

  static int DLL_CALLCONV seek(fi_handle handle, long offset, int origin) {
    DescriptorStream& self = of(handle);
    if (!self.flush()) return -1;
    off_t base = origin == SEEK_CUR ? self.position_ : 0;
    if (origin == SEEK_END) {
      struct stat info;
      if (fstat(self.descriptor_, &info) != 0) return -1;
      base = info.st_size;
    }
    if (base + offset < 0) return -1;
    self.position_ = base + offset;
    return 0;
  }

  static long DLL_CALLCONV tell(fi_handle handle) {
    const DescriptorStream& self = of(handle);
    return static_cast<long>(self.position_ + static_cast<off_t>(self.used_));
  }

  void writeAt(const char* data, size_t size, off_t at) {
    if (!failed_) failed_ = !writeAllAt(descriptor_, data, size, static_cast<std::uint64_t>(at));
  }

  int descriptor_;
  off_t position_ = 0;  // where the buffer's first byte goes
  size_t used_ = 0;
  bool failed_ = false;
  char buffer_[1 << 16];
};

// The fields the library's TIFF writer leaves out (tiff_directory.h), put
// into the file it wrote.
bool completeTiff(DescriptorStream& stream, int descriptor) {
  for (const ByteEdit& edit : declareAlphaSample(DescriptorSource(descriptor))) {
    if (!stream.overwrite(edit)) return false;
  }
  return true;
}

// True only when the encoder succeeded and every byte reached the file.
bool encodeInto(int descriptor, FREE_IMAGE_FORMAT format, FIBITMAP* image) {
  DescriptorStream stream(descriptor);
  FreeImageIO io = stream.io();
  const bool encoded = FreeImage_SaveToHandle(format, image, &io, stream.handle(), 0) != FALSE;
  if (!stream.flush() || !encoded) return false;
  return format != FIF_TIFF || completeTiff(stream, descriptor);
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
  if (format == FIF_TIFF) dropExifOnlyMainTags(image);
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

EncodedPage::EncodedPage(FREE_IMAGE_FORMAT format, FIBITMAP* image, int flags)
    : memory_(FreeImage_OpenMemory()) {
  if (format == FIF_TIFF) dropExifOnlyMainTags(image);
  encoded_ = memory_ != nullptr && FreeImage_SaveToMemory(format, image, memory_, flags) != FALSE;
  if (encoded_ && format == FIF_TIFF) completeTiff();
}

// The fields the library's TIFF writer leaves out (tiff_directory.h).
void EncodedPage::completeTiff() {
  for (const ByteEdit& edit : declareAlphaSample(bytes())) {
    const auto size = static_cast<unsigned>(edit.bytes.size());
    encoded_ = encoded_ &&
               FreeImage_SeekMemory(memory_, static_cast<long>(edit.at), SEEK_SET) != FALSE &&
               FreeImage_WriteMemory(edit.bytes.data(), 1, size, memory_) == size;
  }
}

MemorySource EncodedPage::bytes() const {
  BYTE* data = nullptr;
  DWORD size = 0;
  if (!encoded_ || FreeImage_AcquireMemory(memory_, &data, &size) == FALSE) return {nullptr, 0};
  return {data, size};
}

}  // namespace imbrix
