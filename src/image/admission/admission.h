#pragma once

#include <FreeImage.h>

#include <cstdint>

#include "image/formats/declared_size.h"
#include "image/input_file.h"
#include "image/library/tiff_page_facts.h"

namespace imbrix {

constexpr const char kLoadFailed[] = "Failed to load ";

// The verdict of the checks a file passes before the library reads its
// pixels, in this order: it could be opened, it is a regular file, it has
// none of the library's known faults (preflight.h), and the size its header
// declares can be trusted.
struct Admission {
  explicit Admission(TiffPageFacts facts) : pageFacts(std::move(facts)) {}

  const char* failure = nullptr;  // what fail() prints before the name; none when admitted
  TiffPageFacts pageFacts;        // of the first directory of a TIFF file, read once
};

// The one way in for a file loaded as a single image; names it as the file
// in progress for the fault report.
Admission admitImage(FREE_IMAGE_FORMAT format, const InputFile& input);

// The one way in for a file read page by page: names it as the file in
// progress and is true when it is a regular file without the library's known
// faults. What each page declares is judged page by page, from the file's
// directory, before the page is decoded.
bool admitPages(FREE_IMAGE_FORMAT format, const InputFile& input);

// Prints the library's own report for a file it cannot open, as handing it
// the name would have made it print.
void reportOpenFailure(const InputFile& input);

// True when an image of this declared size cannot be trusted: more than the
// run's memory holds (pixel_budget.h), or, above 16 MiB of pixel bytes
// (counted in bits per pixel), more than a file of `fileSize` in `format`
// can encode, unless its codec's expansion has no bound (fax coding).
// Believing such a header costs gigabytes of memory and minutes of work on
// what is a damaged or hostile file.
bool declaresTooMuch(FREE_IMAGE_FORMAT format, unsigned width, unsigned height, unsigned bpp,
                     std::uint64_t fileSize, bool expansionUnbounded = false);

// What fail() prints before the file's name for an image or page declaring
// `size` that cannot be trusted (declaresTooMuch); none when it can.
const char* judgeDeclaredSize(FREE_IMAGE_FORMAT format, const DeclaredSize& size,
                              std::uint64_t fileSize, bool faxCoded);

}  // namespace imbrix
