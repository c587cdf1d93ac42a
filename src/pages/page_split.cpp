#include "pages/page_split.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/messages.h"
#include "image/admission/admission.h"
#include "image/formats/byte_source.h"
#include "image/formats/icon_directory.h"
#include "image/formats/tiff_directory.h"
#include "image/input_file.h"
#include "image/library/library_load.h"
#include "image/library/tiff_alpha.h"
#include "image/library/tiff_page_facts.h"
#include "image/library/tiff_samples.h"
#include "image/release.h"
#include "image/save.h"
#include "pages/encoded_page.h"
#include "pages/multipage.h"
#include "pages/page_directory.h"
#include "pages/page_name.h"
#include "pages/spliced_file.h"

namespace imbrix {

namespace {

// What every page of one split is read and named with.
struct Split {
  const InputFile& input;
  const char* prefix;
  const char* suffix;
  const TiffPageFacts& directories;
};

// A one-image icon holding the entry's own bytes. The library's icon reader
// ignores the transparency mask of entries below 32 bits, so an icon it wrote
// from the decoded page would be opaque.
bool saveIconEntry(const ByteSource& icon, std::uint16_t kind, const IconEntry& entry,
                   FIBITMAP* page, const char* name) {
  // The icon writer still judges the page, so that what it refuses is refused.
  if (!EncodedPage(FIF_ICO, page, 0).encoded()) return false;
  IconEntry alone = entry;
  alone.dataOffset = static_cast<std::uint32_t>(iconDirectoryEnd(1));
  return saveSplice(
      name, icon,
      {ownBytes(iconDirectoryBytes(kind, {alone})), sourceRange(entry.dataOffset, entry.dataSize)});
}

// A one-page TIFF holding the page's own directory and data, so that a page
// is never decoded and encoded again on its way out and every reader reads
// it as before; the library's encoding of the decoded page where the page
// cannot be moved as it is.
bool saveTiffPage(const ByteSource& alone, FIBITMAP* page, const char* name) {
  std::optional<Bytes> copy = tiffPageCopy(alone);
  if (!copy) return saveImage(FIF_TIFF, page, name);
  return saveSplice(name, alone, {ownBytes(std::move(*copy))});
}

// A page file is named from the image the tool reads the page as.
std::string pageName(const Split& split, int pageNumber, FIBITMAP* image) {
  return buildPageName(split.prefix, pageNumber, FreeImage_GetWidth(image),
                       FreeImage_GetHeight(image), FreeImage_GetBPP(image), split.suffix);
}

// Mends the page as the tool reads it, names it from what it then is and
// writes its file with `save`. `page` holds the delivered image; it is
// released with the file before a failure.
template <typename Holder>
void writePage(const Split& split, int pageNumber, Holder& page, MultipageFile& file,
               const std::function<bool(FIBITMAP*, const char*)>& save) {
  AlphaPage mended = readAlphaAsOtherReadersDo(split.directories, page.get(), split.input,
                                               static_cast<std::size_t>(pageNumber));
  if (mended.unreadable) {
    release(page, file);
    fail("Error locking page");
  }
  // A page read anew is written as the image it is.
  FIBITMAP* const image = mended.replacement ? mended.replacement.get() : page.get();
  const std::string name = pageName(split, pageNumber, image);
  if (!save(image, name.c_str())) {
    release(mended.replacement, page, file);
    fail("Failed to save ", name);
  }
  release(mended.replacement, page);
}

}  // namespace

void splitPages(FREE_IMAGE_FORMAT source, const char* multipageFile, const char* prefix,
                const char* suffix) {
  const InputFile input(multipageFile);
  MultipageFile file = openForReading(source, input);
  if (!file) fail("Failed to load multipage file ", multipageFile);
  const int pageCount = FreeImage_GetPageCount(file.get());

  const ByteSource& bytes = input.bytes();
  const PageDirectory directory = readPageDirectory(source, bytes);
  const std::optional<IconDirectory>& icon = directory.icon;
  if (source == FIF_ICO && (!icon || icon->entries.size() != static_cast<size_t>(pageCount))) {
    release(file);
    fail("Failed to load multipage file ", multipageFile);
  }
  const std::vector<DeclaredSize> declared = declaredPageSizes(bytes, directory);
  const TiffPageFacts directories(bytes, directory.tiff);
  const Split split{input, prefix, suffix, directories};

  for (int pageNumber = 0; pageNumber < pageCount; ++pageNumber) {
    const auto index = static_cast<size_t>(pageNumber);
    if (index < declared.size() &&
        declaresTooMuch(source, declared[index].width, declared[index].height,
                        declared[index].bitsPerPixel, bytes.size(), directories.faxCoded(index))) {
      release(file);
      fail("Image too large: ", multipageFile);
    }
    if (source != FIF_TIFF) {
      LockedPage page(file.get(), pageNumber);
      if (!page) {
        release(file);
        fail("Error locking page");
      }
      writePage(split, pageNumber, page, file, [&](FIBITMAP* image, const char* name) {
        return icon ? saveIconEntry(bytes, icon->kind, icon->entries[index], image, name)
                    : saveImage(source, image, name);
      });
      continue;
    }
    // Each page is read as the only page of a file of its own, so that the
    // library walks no chain of directories to reach it (which made a split
    // cost the square of the pages), and it reads only pages whose declared
    // size was judged above.
    if (index >= declared.size()) {
      release(file);
      fail("Error locking page");
    }
    const SplicedSource alone(bytes, tiffPageAlone(bytes, *directory.tiff, index));
    // A page the library's reader refuses is read without it.
    if (directories.readWithoutTheLibrary(index)) {
      ImagePtr image = readTiffPageSamples(alone, 0);
      if (!image) {
        release(file);
        fail("Error locking page");
      }
      const std::string name = pageName(split, pageNumber, image.get());
      if (!saveTiffPage(alone, image.get(), name.c_str())) {
        release(image, file);
        fail("Failed to save ", name);
      }
      continue;
    }
    ImagePtr page = loadWithLibrary(FIF_TIFF, alone, 0);
    if (!page) {
      release(file);
      fail("Error locking page");
    }
    writePage(split, pageNumber, page, file,
              [&](FIBITMAP* image, const char* name) { return saveTiffPage(alone, image, name); });
  }
  release(file);
}

}  // namespace imbrix
