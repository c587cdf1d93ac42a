#include "image/library/png_alpha_kept.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "image/library/library_messages.h"
#include "image/formats/byte_source.h"
#include "image/formats/png_signature.h"

namespace imbrix {

namespace {

struct Chunk {
  const std::uint8_t* type;  // four bytes
  const std::uint8_t* data;
  std::uint32_t length;

  bool is(const char* name) const { return std::memcmp(type, name, 4) == 0; }
};

std::uint32_t bigEndian32(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
         std::uint32_t{bytes[2]} << 8 | std::uint32_t{bytes[3]};
}

// The chunks of a PNG stream in order, up to IEND; nothing when a chunk runs
// past the end or the stream does not start with IHDR.
std::optional<std::vector<Chunk>> chunksOf(const Bytes& file) {
  constexpr std::size_t kFraming = 12;  // length, type, CRC
  if (file.size() < sizeof kPngSignature || !startsWithPngSignature(file.data())) {
    return std::nullopt;
  }
  std::vector<Chunk> chunks;
  for (std::size_t at = sizeof kPngSignature; at + kFraming <= file.size();) {
    const std::uint32_t length = bigEndian32(file.data() + at);
    if (length > file.size() - at - kFraming) return std::nullopt;
    chunks.push_back({file.data() + at + 4, file.data() + at + 8, length});
    at += kFraming + length;
    if (chunks.back().is("IEND")) break;
  }
  if (chunks.empty() || !chunks.front().is("IHDR") || chunks.front().length != 13) {
    return std::nullopt;
  }
  return chunks;
}

void onPngError(png_structp png, png_const_charp message) {
  printLibraryMessage(message);
  png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp message) { printLibraryMessage(message); }

// No exception may cross libpng's C frames: a failed allocation becomes one
// of libpng's errors.
void onPngWrite(png_structp png, png_bytep data, png_size_t size) {
  bool appended = true;
  try {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
  } catch (...) {
    appended = false;
  }
  if (!appended) png_error(png, "Out of memory writing the PNG stream");
}

void onPngFlush(png_structp) {}

void writeChunks(png_structp png, const std::vector<Chunk>& chunks) {
  for (const Chunk& chunk : chunks) png_write_chunk(png, chunk.type, chunk.data, chunk.length);
}

// The RGBA stream: IHDR as the writer's but for the size and the colour
// type, then the writer's chunks that came before its image data, the rows, and those that
// came after. Nothing is built between setjmp and the end but through
// pointers, as longjmp asks.
bool writeRgba(png_uint_32 width, png_uint_32 height, const Chunk& header, const std::vector<Chunk>& before,
               const std::vector<Chunk>& after, const std::vector<png_bytep>& rows, Bytes& out) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onPngError, onPngWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, onPngWrite, onPngFlush);
  png_set_IHDR(png, info, width, height, 8,
               PNG_COLOR_TYPE_RGB_ALPHA, header.data[12], PNG_COMPRESSION_TYPE_BASE,
               PNG_FILTER_TYPE_BASE);
  png_write_info(png, info);
  writeChunks(png, before);
  png_set_bgr(png);  // the library keeps blue, green, red, alpha
  png_write_image(png, const_cast<png_bytepp>(rows.data()));
  writeChunks(png, after);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool writerDropsAlpha(FIBITMAP* image) {
  return FreeImage_GetBPP(image) == 32 && FreeImage_GetImageType(image) == FIT_BITMAP &&
         FreeImage_GetColorType(image) == FIC_RGB;
}

bool writeAlphaKept(FIBITMAP* image, const Bytes& writerFile, Bytes& out) {
  const std::optional<std::vector<Chunk>> chunks = chunksOf(writerFile);
  if (!chunks) return false;
  std::vector<Chunk> before;
  std::vector<Chunk> after;
  bool pastImageData = false;
  for (std::size_t i = 1; i < chunks->size(); ++i) {
    const Chunk& chunk = (*chunks)[i];
    pastImageData = pastImageData || chunk.is("IDAT");
    if (chunk.is("IDAT") || chunk.is("IEND")) continue;
    (pastImageData ? after : before).push_back(chunk);
  }
  // Top row first; the library keeps the rows bottom-up.
  const unsigned height = FreeImage_GetHeight(image);
  std::vector<png_bytep> rows(height);
  for (unsigned y = 0; y < height; ++y) {
    rows[y] = FreeImage_GetScanLine(image, static_cast<int>(height - 1 - y));
  }
  return writeRgba(FreeImage_GetWidth(image), height, chunks->front(), before, after, rows, out);
}

}  // namespace imbrix
