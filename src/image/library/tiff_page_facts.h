#pragma once

#include <FreeImage.h>

#include <cstddef>
#include <optional>
#include <vector>

#include "image/formats/byte_source.h"
#include "image/formats/tiff_directory.h"

namespace imbrix {

// How each page of a TIFF file is coded, taken from its chain of image
// directories, read from its bytes in one pass and without the library:
// classic and BigTIFF, either byte order. The chain ends at a zero link, at a
// directory that does not lie wholly within the file, or where it would loop.
// Empty for a file of any other format or one that is no TIFF.
class TiffPageFacts {
 public:
  // Reads at most `upTo` directories from the start of the chain.
  TiffPageFacts(FREE_IMAGE_FORMAT format, const ByteSource& file, std::size_t upTo = kWholeChain);
  // Those of a chain already followed; none for a file that is no TIFF.
  TiffPageFacts(const ByteSource& file, const std::optional<TiffChain>& chain,
                std::size_t upTo = kWholeChain);

  // The pages whose declared size was read.
  std::size_t count() const { return pages_.size(); }

  // True when the page's pixels are fax-coded, which bounds neither how much
  // they expand nor how little a blank page takes.
  bool faxCoded(std::size_t pageNumber) const;

  // What the page's directory declares; nothing past the directories read.
  // Every other answer is that of a page of unknown coding, which the library
  // reads as it stands, for pages from the first whose coding could not be
  // read on.
  std::optional<DeclaredSize> declaredSize(std::size_t pageNumber) const;

  // FreeImage 3.18's reader refuses, with "Unable to handle this format",
  // samples of any width but 1, 4, 8, 16, 32, 64 and 128 bits, samples of 1
  // and 4 bits but grey or palette ones, and 16-bit palette indices, where
  // other readers read 2-bit grey, 4-bit RGB, 12-bit grey, 1-bit CMYK or a
  // 16-bit palette. True for such a page of unsigned samples of up to 16
  // bits, grey, RGB, palette or CMYK, which the tool reads without the library
  // (tiff_samples.h), so that the library's refusal is never printed for it,
  // for an 8-bit CMYK page, whose colours the library truncates, for a CMYK
  // page with alpha, which it refuses, and for a page of signed 16-bit grey
  // (min-is-black, one sample), which it reads as signed samples no
  // operation takes.
  bool readWithoutTheLibrary(std::size_t pageNumber) const;

  // FreeImage 3.18 brings a 16-bit colour map to 8 bits as v * 255 / 65535,
  // truncated, one below the high byte in some entries: a palette of 161 for
  // 0xA222. Pillow takes the high byte, as the tool takes it of every 16-bit
  // sample: this puts it in the page's palette.
  void takeColourMapHighBytes(FIBITMAP* page, std::size_t pageNumber) const;

  // FreeImage 3.18 reads an 8-bit page whose directory has no SamplesPerPixel
  // tag (optional, default 1, and left out by some writers) as palette plus
  // alpha, with a transparency table made of whatever bytes follow each pixel.
  // Such a page is the one-sample image it declares: this drops the table.
  void dropUndeclaredTransparency(FIBITMAP* page, std::size_t pageNumber) const;

  // True when the page holds a grey sample and an alpha sample per pixel, of
  // 8 or 16 bits, unsigned, its second sample declared as alpha or as
  // unspecified (GraphicsMagick's grey with alpha). The library's
  // own writer declares none: its second sample is the alpha of each grey
  // level, which the library reads back exactly.
  bool holdsGreyAndAlpha(std::size_t pageNumber) const;
  // True when the page is RGBA or grey and alpha, its alpha associated:
  // colours stored premultiplied.
  bool associatesAlpha(std::size_t pageNumber) const;

  // FreeImage 3.18 reads a palette page of 4-bit samples as an image of
  // bits per sample times samples per pixel bits and writes the colour map
  // into that image's palette, which an image of more than 8 bits per pixel
  // lacks: the write goes to address zero. True for such a page whose pixel
  // width passes the reader's own test (of the width cut to 16 bits), which
  // refuses every other. Such a page never reaches the reader (library_load.h).
  bool libraryWritesAnAbsentPalette(std::size_t pageNumber) const;

  static constexpr std::size_t kWholeChain = static_cast<std::size_t>(-1);

 private:
  std::vector<TiffPageCoding> pages_;
  std::size_t coded_ = 0;  // the pages before the first whose coding could not be read
};

}  // namespace imbrix
