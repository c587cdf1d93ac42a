#pragma once

#include <FreeImage.h>

#include <string>
#include <vector>

#include "image/ownership.h"
#include "support/images.h"

namespace imbrix::test {

// A patterned image at 4, 8, 24 or 32 bits per pixel; the palette depths get a
// coloured palette of their own, so a lost or regreyed palette shows.
ImagePtr makePage(unsigned width, unsigned height, unsigned bpp, unsigned seed);

// The image as the library's PNG writer encodes it.
Bytes encodePng(FIBITMAP* image);

// The icon the tests read: bitmap entries whose AND masks hide pixels, a
// 32-bit bitmap entry and a PNG-compressed one.
std::vector<Bytes> legacyIconEntries();

// Writes a multipage file through the library's multipage interface, one page
// per image in order; aborts the test on failure.
void writeMultipage(FREE_IMAGE_FORMAT format, const std::string& path,
                    const std::vector<FIBITMAP*>& pages);

// An icon whose entries are PNG streams, as large icons store them. The icon
// writer refuses some sizes, so this is how a test gets such a page into an icon.
void writePngIcon(const std::string& path, const std::vector<FIBITMAP*>& pages);

// The data of every entry of an icon, as its directory points at it; fails
// the test when a record points outside the file or entries overlap.
std::vector<Bytes> iconEntryData(const std::string& icon);

// Every page of a multipage file, copied out; empty when it cannot be opened.
std::vector<ImagePtr> readPages(FREE_IMAGE_FORMAT format, const std::string& path);

// The bytes of every row as stored, top row first, without row padding; any depth.
Bytes packedRows(FIBITMAP* image);

// Size, depth, pixels and palette all equal.
void expectSameImage(FIBITMAP* actual, FIBITMAP* expected);

}  // namespace imbrix::test
