#include "image/admission/admission.h"

#include <cstdint>

#include "image/admission/preflight.h"
#include "image/files/fault_guard.h"
#include "image/library/library_load.h"
#include "image/library/library_messages.h"
#include "image/ownership.h"
#include "image/pixel_budget.h"

namespace imbrix {

namespace {

constexpr const char kTooLarge[] = "Image too large: ";
// The library's own report for a file it cannot open.
constexpr const char kOpenFailed[] = "FreeImage_Load: failed to open file ";

// Up to this many declared pixel bytes, decoding costs too little to be worth
// refusing a file on a guess about its compression: a blank mask or page
// compresses past any ratio below. Above it, a file that could not hold what
// it declares is refused, as a 150-byte header declaring a 16384 x 16384
// two-level image costs a quarter of a gigabyte and seconds of work once it
// is brought to 8 bits.
constexpr std::uint64_t kTrustedPixelBytes = 16ULL << 20;

// How many bytes of pixels one byte of file can decode to. A TARGA run packet
// of one header byte and one pixel stands for at most 128 pixels; deflate
// tops out near 1032 and LZW near 1400, and the bitmap format's run escapes
// stay in the same range in practice.
std::uint64_t maxExpansion(FREE_IMAGE_FORMAT format) { return format == FIF_TARGA ? 128 : 4096; }

// Reads only the header, so that a file declaring a huge size is refused
// before the library allocates and clears its pixels. The library's own
// reading of the header, not the tool's: it is the size the decode will
// allocate, after whatever the reader makes of the depth. A page that the
// tool reads without the library is judged by what its directory declares;
// one that would bring the library's header reading down is refused by the
// load itself (library_load.h).
const char* checkDeclaredSize(FREE_IMAGE_FORMAT format, const ByteSource& file,
                              const TiffPageFacts& facts) {
  const bool faxCoded = facts.faxCoded(0);
  if (facts.readWithoutTheLibrary(0)) {
    return judgeDeclaredSize(format, *facts.declaredSize(0), file.size(), faxCoded);
  }
  const ImagePtr header = loadWithLibrary(format, file, FIF_LOAD_NOPIXELS);
  if (!header) return kLoadFailed;
  FIBITMAP* const declared = header.get();
  return judgeDeclaredSize(
      format,
      {FreeImage_GetWidth(declared), FreeImage_GetHeight(declared), FreeImage_GetBPP(declared)},
      file.size(), faxCoded);
}

}  // namespace

Admission admitImage(FREE_IMAGE_FORMAT format, const InputFile& input) {
  noteFileInProgress(input.name());
  const ByteSource& file = input.bytes();
  if (input.kind() == InputFile::Kind::Missing || input.kind() == InputFile::Kind::Unreadable) {
    reportOpenFailure(input);
    Admission refused(TiffPageFacts(format, file, 0));
    refused.failure = kLoadFailed;
    return refused;
  }
  const bool readable = input.regular() && passesPreflight(format, file);
  // The library reads a TIFF file's first directory as its image.
  Admission admission(TiffPageFacts(format, file, readable ? 1 : 0));
  admission.failure = readable ? checkDeclaredSize(format, file, admission.pageFacts) : kLoadFailed;
  return admission;
}

bool admitPages(FREE_IMAGE_FORMAT format, const InputFile& input) {
  noteFileInProgress(input.name());
  // A pipe or a device would block the directory's reader, or never end.
  return input.regular() && passesPreflight(format, input.bytes());
}

// In the library's words, but printed here: the library would format the
// name into a buffer that a long one overflows.
void reportOpenFailure(const InputFile& input) { printLibraryMessage(kOpenFailed, input.name()); }

const char* judgeDeclaredSize(FREE_IMAGE_FORMAT format, const DeclaredSize& size,
                              std::uint64_t fileSize, bool faxCoded) {
  return declaresTooMuch(format, size.width, size.height, size.bitsPerPixel, fileSize, faxCoded)
             ? kTooLarge
             : nullptr;
}

bool declaresTooMuch(FREE_IMAGE_FORMAT format, unsigned width, unsigned height, unsigned bpp,
                     std::uint64_t fileSize, bool expansionUnbounded) {
  if (exceedsPixelBudget(width, height, bpp)) return true;
  const std::uint64_t pixels = static_cast<std::uint64_t>(width) * height;
  const std::uint64_t pixelBytes = (pixels * bpp + 7) / 8;
  if (pixelBytes <= kTrustedPixelBytes || expansionUnbounded) return false;
  return pixelBytes > maxExpansion(format) * fileSize;
}

}  // namespace imbrix
