#include "image/library/library_load.h"

#include <optional>

#include "image/formats/bmp_header.h"
#include "image/formats/bmp_masks.h"
#include "image/formats/bmp_rle.h"
#include "image/formats/icon_directory.h"
#include "image/formats/splice.h"
#include "image/formats/targa_header.h"
#include "image/formats/targa_rewrite.h"
#include "image/formats/targa_uncompressed.h"
#include "image/formats/tiff_directory.h"
#include "image/formats/tiff_rewrite.h"
#include "image/library/embedded_profile.h"
#include "image/library/icon_mask.h"
#include "image/library/png_exif.h"
#include "image/library/source_stream.h"
#include "image/library/targa_grey_alpha.h"
#include "image/library/tiff_page_facts.h"

namespace imbrix {

namespace {

ImagePtr loadFromSource(FREE_IMAGE_FORMAT format, const ByteSource& source, int flags) {
  SourceStream stream(source);
  return ImagePtr(FreeImage_LoadFromHandle(format, stream.io(), stream.handle(), flags));
}

// The image with the ICC profile its file embeds, which the library's
// reader left out (embedded_profile.h), when its pixels were decoded.
ImagePtr withEmbeddedProfile(ImagePtr image, const ByteSource& file, int flags,
                             void (*take)(const ByteSource&, FIBITMAP*)) {
  if ((flags & FIF_LOAD_NOPIXELS) == 0) take(file, image.get());
  return image;
}

// The bitmap as the reader takes it, when that is not the file as it
// stands. The run-length codes matter only when the pixels are decoded.
std::optional<Splice> bitmapTheReaderTakes(const ByteSource& file, bool decodesPixels) {
  std::optional<Splice> bitmap = withBasicInfoHeader(file);
  const std::optional<std::uint64_t> rowsEnd =
      decodesPixels ? lastRowEndOfLine(file) : std::nullopt;
  if (rowsEnd) {
    if (!bitmap) bitmap = Splice{sourceRange(0, file.size())};
    replaceSourceByte(*bitmap, *rowsEnd, kRleEndOfBitmap);
  }
  return bitmap;
}

// The bitmap with its pixels as its masks lay them out, the reader being
// given them as blue, green, red and alpha bytes.
ImagePtr loadReordered(const ByteSource& file, std::optional<Splice> bitmap,
                       const PixelByteOrder& order, int flags) {
  if (!bitmap) bitmap = Splice{sourceRange(0, file.size())};
  const SplicedSource taken(file, std::move(*bitmap));
  const std::optional<BitmapHeader> header = readBitmapHeader(taken);
  if (!header) return nullptr;
  return loadFromSource(FIF_BMP, ReorderedPixelsSource(taken, *header, order), flags);
}

ImagePtr loadBitmap(const ByteSource& file, int flags) {
  const std::optional<BitmapHeader> header = readBitmapHeader(file);
  const MaskedPixels masked = header ? readMaskedPixels(file, *header) : MaskedPixels{};
  if (masked.reading == MaskedPixels::refused) return nullptr;
  std::optional<Splice> bitmap = bitmapTheReaderTakes(file, (flags & FIF_LOAD_NOPIXELS) == 0);
  if (masked.reading == MaskedPixels::reordered) {
    return loadReordered(file, std::move(bitmap), masked.order, flags);
  }
  if (bitmap) return loadFromSource(FIF_BMP, SplicedSource(file, std::move(*bitmap)), flags);
  return loadFromSource(FIF_BMP, file, flags);
}

// The library's PNG reader applies a gAMA chunk to the samples unless told
// not to; every other reader keeps the samples the file stores, and a round
// trip through the tool has to give them back.
int readerFlags(FREE_IMAGE_FORMAT format, int flags) {
  return format == FIF_PNG ? flags | PNG_IGNOREGAMMA : flags;
}

// The library's icon reader hands an entry stored as PNG to the PNG reader
// with that reader's default flags, gamma applied. Where the icon's first
// entry (the one the library loads) is such a PNG, the PNG stream from where
// the icon reader would start it; cursors the icon reader refuses.
std::optional<Splice> pngOfFirstIconEntry(const ByteSource& file) {
  const std::optional<IconHeader> header = readIconHeader(file);
  if (!header || header->kind != 1 || header->count == 0) return std::nullopt;
  const std::optional<IconEntry> entry = readIconEntry(file, 0);
  if (!entry) return std::nullopt;
  const std::optional<IconImageStart> start = readIconImageStart(file, *entry);
  if (!start || !start->png) return std::nullopt;
  return Splice{sourceRange(entry->dataOffset, file.size() - entry->dataOffset)};
}

ImagePtr loadIcon(const ByteSource& file, int flags) {
  std::optional<Splice> png = pngOfFirstIconEntry(file);
  if (png) {
    const int pngFlags = readerFlags(FIF_PNG, flags & FIF_LOAD_NOPIXELS);
    const SplicedSource entry(file, std::move(*png));
    return withEmbeddedProfile(loadFromSource(FIF_PNG, entry, pngFlags), entry, pngFlags,
                               takePngProfile);
  }
  // The mask is read from the very bytes the reader decodes.
  ImagePtr icon = loadFromSource(FIF_ICO, file, flags);
  if ((flags & FIF_LOAD_NOPIXELS) != 0) return icon;
  return readMaskAsAlpha(file, std::move(icon));
}

ImagePtr loadTarga(const ByteSource& file, int flags) {
  const std::optional<TargaHeader> header = readTargaHeader(file);
  if (!header) return loadFromSource(FIF_TARGA, file, flags);
  if ((flags & FIF_LOAD_NOPIXELS) == 0 && holdsGreyWithAlpha(*header)) {
    return decodeGreyWithAlpha(file, *header);
  }
  std::optional<Splice> start = targaStartTheReaderTakes(file, *header);
  if (!start) return loadFromSource(FIF_TARGA, file, flags);
  if (decodesTargaPackets(*header)) {
    return loadFromSource(FIF_TARGA, UncompressedTarga(file, *header, std::move(*start)), flags);
  }
  const std::uint64_t pixelsAt = pixelDataOffset(*header);
  start->push_back(sourceRange(pixelsAt, file.size() - pixelsAt));
  return loadFromSource(FIF_TARGA, SplicedSource(file, std::move(*start)), flags);
}

// The library's TIFF reader takes the count libtiff gives for a
// RichTIFFIPTC field (as Photoshop writes it) for a count of four-byte
// values, where libtiff 4 counts its bytes: it byte-swaps four times the
// field's bytes in place in a big-endian file and reads four times them in
// either, and the heap it overruns brings the process down, in the load or in
// the close that follows. The page is handed over without that field, which
// only the library's image then lacks.
constexpr std::uint16_t kRichTiffIptc = 33723;

// A directory without SamplesPerPixel has one sample a pixel, but the
// library's reader then reads past the rows it decoded: it is given the
// field.
constexpr TiffShortField kOneSamplePerPixel{kTagSamplesPerPixel, 1};

// The first directory edited in place where it is no longer than the stored
// one (zeros after it keep every offset true), or else laid after the file's
// end with the header pointing at it.
std::optional<Splice> tiffTheReaderTakes(const ByteSource& file,
                                         const std::optional<TiffChain>& chain) {
  if (!chain || chain->directories.empty()) return std::nullopt;
  const TiffNumbers numbers(chain->format);
  const std::uint64_t at = chain->directories.front();
  std::optional<Bytes> directory =
      tiffDirectoryEdited(file, chain->format, at, kRichTiffIptc, kOneSamplePerPixel);
  const std::optional<Bytes> stored = readTiffEntries(file, numbers, at);
  if (!directory || !stored) return std::nullopt;
  const std::uint64_t storedSize = numbers.countSize() + stored->size() + numbers.offsetSize();
  if (directory->size() <= storedSize) {
    directory->resize(storedSize, 0);
    return Splice{sourceRange(0, at), ownBytes(std::move(*directory)),
                  sourceRange(at + storedSize, file.size() - at - storedSize)};
  }
  const std::uint64_t movedTo = file.size() + (file.size() & 1);
  if (movedTo > numbers.maxOffset()) return std::nullopt;
  const std::uint64_t linkEnd = numbers.headerSize();
  return Splice{sourceRange(0, numbers.headerLinkAt()),
                ownBytes(tiffOffsetBytes(chain->format, movedTo)),
                sourceRange(linkEnd, file.size() - linkEnd),
                ownBytes(Bytes(movedTo - file.size(), 0)), ownBytes(std::move(*directory))};
}

// Of a PNG file; an icon's entry stored as PNG holds no orientation of the
// icon's.
void takePngProfileAndExif(const ByteSource& png, FIBITMAP* image) {
  takePngProfile(png, image);
  takePngExif(png, image);
}

// Every TIFF the library reads as one image (a file's image, the header of
// one for the checks, a page of a split or the first page of an append) passes
// here, so that a first directory on which the reader writes through an
// absent palette (tiff_page_facts.h) never reaches it, header-only looks
// included.
ImagePtr loadTiff(const ByteSource& file, int flags) {
  const std::optional<TiffChain> chain = readTiffChain(file, 1);
  if (TiffPageFacts(file, chain, 1).libraryWritesAnAbsentPalette(0)) return nullptr;
  std::optional<Splice> tiff = tiffTheReaderTakes(file, chain);
  if (tiff) return loadFromSource(FIF_TIFF, SplicedSource(file, std::move(*tiff)), flags);
  return loadFromSource(FIF_TIFF, file, flags);
}

}  // namespace

ImagePtr loadWithLibrary(FREE_IMAGE_FORMAT format, const ByteSource& file, int requestedFlags) {
  const int flags = readerFlags(format, requestedFlags);
  switch (format) {
    case FIF_BMP:
      return withEmbeddedProfile(loadBitmap(file, flags), file, flags, takeBitmapProfile);
    case FIF_PNG:
      return withEmbeddedProfile(loadFromSource(format, file, flags), file, flags,
                                 takePngProfileAndExif);
    case FIF_ICO: return loadIcon(file, flags);
    case FIF_TARGA: return loadTarga(file, flags);
    case FIF_TIFF: return loadTiff(file, flags);
    default: return loadFromSource(format, file, flags);
  }
}

}  // namespace imbrix
