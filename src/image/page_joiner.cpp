#include "image/page_joiner.h"

#include <cstddef>
#include <cstdint>

#include "image/admission/admission.h"
#include "image/files/fault_guard.h"
#include "image/files/in_place_append.h"
#include "image/files/spliced_file.h"
#include "image/formats/byte_source.h"
#include "image/formats/icon_directory.h"
#include "image/formats/splice.h"
#include "image/formats/tiff_directory.h"
#include "image/library/library_load.h"
#include "image/library/tiff_page_facts.h"

namespace imbrix {

namespace {

// True when the first page of an admitted file is read: by the tool itself
// where the library's reader refuses or misreads it (tiff_page_facts.h), by
// that reader judged from the page's header otherwise, which is what opening
// the file through the multipage interface checks, without the walk of every
// directory with which that open counts the pages.
bool readsFirstPage(FREE_IMAGE_FORMAT format, const ByteSource& file,
                    const PageDirectory& directory) {
  return TiffPageFacts(file, directory.tiff, 1).readWithoutTheLibrary(0) ||
         loadWithLibrary(format, file, FIF_LOAD_NOPIXELS) != nullptr;
}

// The page-count check of the new file, read anew from disk with the same
// reader that judged the old one.
bool holdsPages(FREE_IMAGE_FORMAT format, const ByteSource& file, std::size_t pageCount) {
  const PageDirectory directory = readPageDirectory(format, file);
  return directory.complete() && directory.pageCount == pageCount;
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
// record as stored, as a split writes page files, since the library's reader
// drops the transparency mask of entries below 32 bits and its writer would
// store the page opaque; the library's encoding of the page where the page
// file's directory cannot be followed.
const ByteSource& iconToAppend(const ByteSource& pageFile, const ByteSource& encoded) {
  const std::optional<IconDirectory> directory = readIconDirectory(pageFile);
  return directory && !directory->entries.empty() ? pageFile : encoded;
}

}  // namespace

PageJoiner::PageJoiner(FREE_IMAGE_FORMAT format, const InputFile& file)
    : format_(format), file_(file) {
  if (!admitPages(format, file)) {
    // The library's reader, asked for the first page, would say so.
    if (file.kind() == InputFile::Kind::Unreadable) reportOpenFailure(file);
    return;
  }
  former_ = readPageDirectory(format, file.bytes());
  // The library is asked too, and says why when it cannot read the file;
  // an icon listing no images has no page for it to read.
  const bool listsNoPages = former_.complete() && former_.pageCount == 0;
  if ((!listsNoPages && !readsFirstPage(format, file.bytes(), former_)) || !former_.complete()) {
    return;
  }
  if (former_.icon) {
    copy_.emplace(file.name(), Durability::Synced);
    if (!copy_->created()) return;
  }
  joinable_ = true;
}

bool PageJoiner::encode(FIBITMAP* page, const InputFile& pageFile) {
  noteFileInProgress(file_.name());
  if (former_.tiff) {
    // Its strips or tiles as they are, with the rules of a split's page
    // copy: the page keeps its compression and skips an encoding.
    tiffPage_ = buildTiffAppendix(pageFile.bytes(), former_.tiff->format, file_.bytes().size());
    if (tiffPage_) return true;
  }
  page_.emplace(format_, page, encodingFlags(former_, page));
  if (!page_->encoded()) return false;
  if (former_.tiff) {
    tiffPage_ = buildTiffAppendix(page_->bytes(), former_.tiff->format, file_.bytes().size());
  }
  return true;
}

bool PageJoiner::join(const InputFile& pageFile) {
  return former_.tiff ? joinToTiff() : joinToIcon(pageFile);
}

// One more directory at the TIFF's end, written in place: every former byte
// stays where it is but the last directory's link, which is written last and
// then points at the new one.
bool PageJoiner::joinToTiff() {
  const TiffChain& former = *former_.tiff;
  if (!tiffPage_) return false;
  const ByteEdit link{former.lastLinkAt,
                      tiffOffsetBytes(former.format, tiffPage_->directoryOffset)};
  return appendInPlace(file_, tiffPage_->bytes, link, [&](const ByteSource& grown) {
    return holdsPages(FIF_TIFF, grown, former_.pageCount + 1);
  });
}

// The icon written anew into the copy, read back through the copy's own
// descriptor before it takes the file's place.
bool PageJoiner::joinToIcon(const InputFile& pageFile) {
  const ByteSource& file = file_.bytes();
  const MemorySource encoded = page_->bytes();
  const std::optional<Splice> joined =
      iconWithEntryAdded(*former_.icon, file.size(), iconToAppend(pageFile.bytes(), encoded));
  const int descriptor = copy_->descriptor();
  return joined && writeSplice(descriptor, file, *joined) &&
         holdsPages(format_, DescriptorSource(descriptor), former_.pageCount + 1) &&
         copy_->commit();
}

void PageJoiner::reset() {
  if (copy_) copy_->discard();
  page_.reset();
  tiffPage_.reset();
}

}  // namespace imbrix
