#include "pages/page_split.h"

#include <optional>
#include <string>
#include <vector>

#include "cli/messages.h"
#include "image/admission.h"
#include "image/byte_source.h"
#include "image/icon_directory.h"
#include "image/input_file.h"
#include "image/release.h"
#include "image/save.h"
#include "image/tiff_alpha.h"
#include "image/tiff_directories.h"
#include "image/tiff_samples.h"
#include "pages/encoded_page.h"
#include "pages/multipage.h"
#include "pages/page_directory.h"
#include "pages/page_name.h"
#include "pages/spliced_file.h"

namespace imbrix {

namespace {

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

// Writes the page file of `image`, named from it into `name`: false when the
// writer refuses it.
bool writePageFile(FREE_IMAGE_FORMAT source, const ByteSource& bytes,
                   const std::optional<IconDirectory>& icon, int pageNumber, FIBITMAP* image,
                   const char* prefix, const char* suffix, std::string& name) {
  name = buildPageName(prefix, pageNumber, FreeImage_GetWidth(image), FreeImage_GetHeight(image),
                       FreeImage_GetBPP(image), suffix);
  // Written in the source format whatever the suffix says.
  return icon ? saveIconEntry(bytes, icon->kind, icon->entries[static_cast<size_t>(pageNumber)],
                              image, name.c_str())
              : saveImage(source, image, name.c_str());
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
  const TiffDirectories directories(bytes, directory.tiff);

  for (int pageNumber = 0; pageNumber < pageCount; ++pageNumber) {
    const auto index = static_cast<size_t>(pageNumber);
    if (index < declared.size() &&
        declaresTooMuch(source, declared[index].width, declared[index].height,
                        declared[index].bitsPerPixel, bytes.size(), directories.faxCoded(index))) {
      release(file);
      fail("Image too large: ", multipageFile);
    }
    std::string name;
    // A page the library's reader refuses is read without it, never locked.
    if (directories.readWithoutTheLibrary(index)) {
      ImagePtr image = readTiffPageSamples(bytes, index);
      if (!image) {
        release(file);
        fail("Error locking page");
      }
      if (!writePageFile(source, bytes, icon, pageNumber, image.get(), prefix, suffix, name)) {
        release(image, file);
        fail("Failed to save ", name);
      }
      continue;
    }
    LockedPage page(file.get(), pageNumber);
    if (!page) {
      release(file);
      fail("Error locking page");
    }
    AlphaPage mended = readAlphaAsOtherReadersDo(directories, page.get(), input, index);
    if (mended.unreadable) {
      release(page, file);
      fail("Error locking page");
    }
    // A page read anew is written as the image it is.
    FIBITMAP* const image = mended.replacement ? mended.replacement.get() : page.get();
    if (!writePageFile(source, bytes, icon, pageNumber, image, prefix, suffix, name)) {
      release(mended.replacement, page, file);
      fail("Failed to save ", name);
    }
    release(mended.replacement, page);
  }
  release(file);
}

}  // namespace imbrix
