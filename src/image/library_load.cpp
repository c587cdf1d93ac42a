#include "image/library_load.h"

#include <optional>

#include "image/bmp_header.h"

namespace imbrix {

namespace {

ImagePtr loadFromBytes(FREE_IMAGE_FORMAT format, Bytes& bytes, int flags) {
  FIMEMORY* memory = FreeImage_OpenMemory(bytes.data(), static_cast<DWORD>(bytes.size()));
  if (memory == nullptr) return nullptr;
  ImagePtr image(FreeImage_LoadFromMemory(format, memory, flags));
  FreeImage_CloseMemory(memory);
  return image;
}

}  // namespace

ImagePtr loadWithLibrary(FREE_IMAGE_FORMAT format, const char* path, int flags) {
  if (format == FIF_BMP) {
    const FileSource file(path);
    std::optional<Bytes> rewritten = withBasicInfoHeader(file, (flags & FIF_LOAD_NOPIXELS) != 0);
    if (rewritten) return loadFromBytes(format, *rewritten, flags);
  }
  return ImagePtr(FreeImage_Load(format, path, flags));
}

}  // namespace imbrix
