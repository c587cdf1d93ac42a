#include "pages/page_append.h"

#include <cstdint>
#include <limits>
#include <optional>

#include "cli/messages.h"
#include "image/admission/admission.h"
#include "image/files/fault_guard.h"
#include "image/files/file_lock.h"
#include "image/files/file_source.h"
#include "image/files/in_place_append.h"
#include "image/files/replacement.h"
#include "image/formats/byte_source.h"
#include "image/formats/icon_directory.h"
#include "image/formats/tiff_directory.h"
#include "image/load.h"
#include "image/release.h"
#include "pages/encoded_page.h"
#include "pages/multipage.h"
#include "pages/page_directory.h"
#include "pages/spliced_file.h"

namespace imbrix {

namespace {

// The library takes these formats for update too, but writes a second encoded
// image after the first one's end and reports success: the file is damaged.
bool holdsOnePageOnly(FREE_IMAGE_FORMAT format) {
  return format == FIF_PNG || format == FIF_TARGA || format == FIF_BMP;
}

// The page-count check of the new file, read anew from disk with the same
// reader that judged the old one.
bool holdsPages(FREE_IMAGE_FORMAT format, const ByteSource& file, std::size_t pageCount) {
  const PageDirectory directory = readPageDirectory(format, file);
  return directory.complete() && directory.pageCount() == pageCount;
}

// The TIFF writer stores samples in the machine's byte order and compresses
// them as such; a file of the other order can only take samples wider than a
// byte uncompressed, to be reversed on the way in.
int encodingFlags(const PageDirectory& former, FIBITMAP* image) {
  const std::uint16_t probe = 1;
  const bool hostBigEndian = *reinterpret_cast<const std::uint8_t*>(&probe) == 0;
  const bool wideSamples = FreeImage_GetImageType(image) != FIT_BITMAP;
  return former.tiff && former.tiff->format.bigEndian != hostBigEndian && wideSamples ? TIFF_NONE
                                                                                      : 0;
}

// The icon whose first entry is appended: the page file itself, entry and
// record as stored, as -m writes page files, since the library's reader drops
// the transparency mask of entries below 32 bits and its writer would store
// the page opaque; the library's encoding of the page where the page file's
// directory cannot be followed.
const ByteSource& iconToAppend(const ByteSource& pageFile, const ByteSource& encoded) {
  const std::optional<IconDirectory> directory = readIconDirectory(pageFile);
  return directory && !directory->entries.empty() ? pageFile : encoded;
}

// The icon with one more directory record: the former records point 16 bytes
// further on, at their data copied unchanged, and the first entry of `page`
// follows at the end.
std::optional<Splice> joinIcon(const IconDirectory& former, std::uint64_t fileSize,
                               const ByteSource& pageIcon) {
  const std::optional<IconDirectory> page = readIconDirectory(pageIcon);
  if (!page || page->entries.empty()) return std::nullopt;
  const std::uint64_t dataStart = iconDirectoryEnd(former.entries.size());
  const std::uint64_t newDataOffset = fileSize + kIconRecordSize;
  const IconEntry& added = page->entries.front();
  if (former.entries.size() >= std::numeric_limits<std::uint16_t>::max() ||
      newDataOffset + added.dataSize > std::numeric_limits<std::uint32_t>::max()) {
    return std::nullopt;
  }
  std::vector<IconEntry> entries = former.entries;
  for (IconEntry& entry : entries) entry.dataOffset += kIconRecordSize;
  entries.push_back(added);
  entries.back().dataOffset = static_cast<std::uint32_t>(newDataOffset);
  Bytes addedData;
  pageIcon.readInto(added.dataOffset, added.dataSize, addedData);
  return Splice{ownBytes(iconDirectoryBytes(former.kind, entries)),
                sourceRange(dataStart, fileSize - dataStart), ownBytes(std::move(addedData))};
}

// The TIFF with one more directory at its end, written in place: every
// former byte stays where it is but the last directory's link, which is
// written last and then points at the new one.
bool appendToTiff(const InputFile& file, const TiffChain& former, std::size_t pageCount,
                  const ByteSource& encoded) {
  const std::optional<TiffAppendix> appendix =
      buildTiffAppendix(encoded, former.format, file.bytes().size());
  if (!appendix) return false;
  const ByteEdit link{former.lastLinkAt, tiffOffsetBytes(former.format, appendix->directoryOffset)};
  return appendInPlace(file, appendix->bytes, link, [&](const ByteSource& grown) {
    return holdsPages(FIF_TIFF, grown, pageCount + 1);
  });
}

}  // namespace

// Through its multipage interface the library would rewrite the whole file
// at the close, decoding and encoding every former page again, which loses
// what its readers do not keep and costs time in proportion to the file. So
// only the new page goes through the library's writer, and the tool joins the
// encoded page to the file's own bytes: a TIFF grows in place by the page, an
// icon, whose directory at its start grows too, is written anew in a copy
// beside it, which replaces it only once complete. Everything from the first
// look at the multipage file to the last write is one read-modify-write.
void appendPage(FREE_IMAGE_FORMAT source, const char* multipageFile, const char* singlePageFile) {
  if (holdsOnePageOnly(source)) fail("Format cannot hold several pages: ", multipageFile);
  // Runs onto the same file wait for each other, so that none loses a page.
  const FileLock lock(multipageFile, InputFile::Access::Update);

  if (!admitPages(source, lock.file())) {
    // The library's reader, asked for the first page, would say so.
    if (lock.file().kind() == InputFile::Kind::Unreadable) reportOpenFailure(lock.file());
    fail("Failed to load multipage file ", multipageFile);
  }
  const ByteSource& file = lock.file().bytes();
  const PageDirectory former = readPageDirectory(source, file);
  // The library is asked too, and says why when it cannot read the file;
  // an icon listing no images has no page for it to read.
  const bool listsNoPages = former.complete() && former.pageCount() == 0;
  if ((!listsNoPages && !libraryReadsFirstPage(source, file)) || !former.complete()) {
    fail("Failed to load multipage file ", multipageFile);
  }

  std::optional<Replacement> copy;
  if (former.icon) {
    copy.emplace(multipageFile, Durability::Synced, Replacement::Access::Name);
    if (!copy->created()) fail("Failed to load multipage file ", multipageFile);
  }

  const InputFile pageFile(singlePageFile);
  LoadResult loaded = loadImage(source, pageFile);
  if (!loaded.image) {
    release(copy);
    fail(loaded.failure, singlePageFile);
  }
  noteFileInProgress(multipageFile);
  const EncodedPage page(source, loaded.image.get(), encodingFlags(former, loaded.image.get()));
  release(loaded.image);
  if (!page.encoded()) {
    release(copy);
    fail("Failed to save ", multipageFile);
  }

  if (former.tiff) {
    if (!appendToTiff(lock.file(), *former.tiff, former.pageCount(), page.bytes())) {
      fail("Failed to save ", multipageFile);
    }
    return;
  }
  const std::optional<Splice> joined =
      joinIcon(*former.icon, file.size(), iconToAppend(pageFile.bytes(), page.bytes()));
  if (!joined || !writeSplice(copy->releaseDescriptor(), file, *joined) ||
      !holdsPages(source, FileSource(copy->temporaryPath().c_str()), former.pageCount() + 1) ||
      !copy->commit()) {
    release(copy);
    fail("Failed to save ", multipageFile);
  }
}

}  // namespace imbrix
