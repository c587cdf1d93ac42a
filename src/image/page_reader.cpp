#include "image/page_reader.h"

#include <cstddef>
#include <cstdint>

#include "image/admission/admission.h"
#include "image/formats/byte_source.h"
#include "image/formats/icon_directory.h"
#include "image/formats/tiff_rewrite.h"
#include "image/library/library_load.h"
#include "image/library/tiff_metadata.h"
#include "image/library/tiff_page_mend.h"
#include "image/library/tiff_samples.h"
#include "image/save.h"

namespace imbrix {

namespace {

MultipageFile openForReading(FREE_IMAGE_FORMAT format, const InputFile& input) {
  if (!admitPages(format, input)) return MultipageFile();
  return MultipageFile(format, input.bytes());
}

// A one-image icon holding the entry's own bytes. The library's icon reader
// ignores the transparency mask of entries below 32 bits, so an icon it wrote
// from the decoded page would be opaque.
bool saveIconEntry(const ByteSource& icon, std::uint16_t kind, const IconEntry& entry,
                   FIBITMAP* page, const char* name) {
  // The icon writer still judges the page, so that what it refuses is refused.
  if (!EncodedPage(FIF_ICO, page, 0).encoded()) return false;
  return saveSplice(name, icon, iconEntryAlone(kind, entry));
}

// A one-page TIFF holding the page's own directory and data; the library's
// encoding of the decoded page where the page cannot be moved as it is.
bool saveTiffPage(const ByteSource& alone, FIBITMAP* page, const char* name) {
  std::optional<Bytes> copy = tiffPageCopy(alone);
  if (!copy) return saveImage(FIF_TIFF, page, name);
  return saveSplice(name, alone, {ownBytes(std::move(*copy))});
}

}  // namespace

FIBITMAP* PageImage::get() const {
  if (mended_) return mended_.get();
  if (read_) return read_.get();
  return lent_ ? lent_->get() : nullptr;
}

void PageImage::reset() {
  mended_.reset();
  read_.reset();
  if (lent_) lent_->reset();
}

PageReader::PageReader(FREE_IMAGE_FORMAT format, const InputFile& input)
    : format_(format),
      input_(input),
      file_(openForReading(format, input)),
      directory_(file_ ? readPageDirectory(format, input.bytes()) : PageDirectory()),
      iconSizes_(declaredIconSizes(input.bytes(), directory_)),
      facts_(input.bytes(), directory_.tiff) {}

bool PageReader::directoryAgreesWith(int pageCount) const {
  if (directory_.tiff) return pageCount > 0 || directory_.pageCount == 0;
  return format_ != FIF_ICO ||
         (directory_.complete() && directory_.pageCount == static_cast<std::size_t>(pageCount));
}

std::optional<DeclaredSize> PageReader::declaredSize(std::size_t index) const {
  if (directory_.tiff) return facts_.declaredSize(index);
  if (index < iconSizes_.size()) return iconSizes_[index];
  return std::nullopt;
}

const char* PageReader::sizeRefusal(int pageNumber) const {
  const auto index = static_cast<std::size_t>(pageNumber);
  const std::optional<DeclaredSize> declared = declaredSize(index);
  if (!declared) return nullptr;
  return judgeDeclaredSize(format_, *declared, input_.bytes().size(), facts_.faxCoded(index));
}

PageImage PageReader::readPage(int pageNumber) {
  PageImage page;
  if (format_ != FIF_TIFF) {
    page.lent_.emplace(file_.get(), pageNumber);
    if (!*page.lent_) return PageImage();
    return page;
  }
  // Each page is read as the only page of a file of its own, so that neither
  // the library nor libtiff walks the chain of directories to reach it, and
  // only pages whose declared size was judged are read.
  const auto index = static_cast<std::size_t>(pageNumber);
  if (!declaredSize(index)) return PageImage();
  const ByteSource& bytes = input_.bytes();
  page.alone_.emplace(bytes, tiffPageAlone(bytes, *directory_.tiff, index));
  // A page the library's reader refuses is read without it.
  if (facts_.readWithoutTheLibrary(index)) {
    page.read_ = readTiffPageSamples(*page.alone_);
  } else {
    page.read_ = loadWithLibrary(FIF_TIFF, *page.alone_, 0);
    if (!page.read_) return PageImage();
    MendedTiffPage mended = mendTiffPage(facts_, page.get(), *page.alone_, index);
    if (mended.unreadable) return PageImage();
    page.mended_ = std::move(mended.replacement);
  }
  // For a page file the library encodes anew, whose writer would store 1.
  takeTiffOrientation(*page.alone_, page.get());
  return page;
}

bool PageReader::savePage(const PageImage& page, int pageNumber, const char* name) const {
  if (page.alone_) return saveTiffPage(*page.alone_, page.get(), name);
  if (directory_.icon) {
    const IconEntry& entry = directory_.icon->entries[static_cast<std::size_t>(pageNumber)];
    return saveIconEntry(input_.bytes(), directory_.icon->kind, entry, page.get(), name);
  }
  return saveImage(format_, page.get(), name);
}

}  // namespace imbrix
