/*
 * Builds icon and TIFF files in memory for the container tests and reads icon files back.
 * maskedIconEntry makes one bitmap icon image with its mask rows. iconFile wraps entries, bitmap
 * or PNG, in an icon directory whose offsets follow the entries in order. iconEntryData splits an
 * icon file back into entries, checking that each lies inside the file and that none overlap.
 * tiffFile lays out pages, each a list of TiffField plus one strip; it adds the strip offset and
 * count fields and chains each directory to the next, while the page makers supply the fields and
 * strips for particular sample layouts.
 */
#include "support/container_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/temp_dir.h"

namespace imbrix::test {

namespace {

// Writes the low byteCount bytes of value; both the icon and the TIFF writers use it.
void put(Bytes& out, std::uint64_t value, unsigned byteCount, bool bigEndian = false) {
  for (unsigned i = 0; i < byteCount; ++i) {
    const unsigned shift = 8 * (bigEndian ? byteCount - 1 - i : i);
    out.push_back(static_cast<std::uint8_t>(value >> shift));
  }
}

// bytes.at makes a truncated file throw std::out_of_range rather than read past its end.
std::uint32_t littleEndian(const std::string& bytes, size_t at, unsigned byteCount) {
  std::uint32_t value = 0;
  for (unsigned i = 0; i < byteCount; ++i) {
    value |= std::uint32_t{static_cast<std::uint8_t>(bytes.at(at + i))} << (8 * i);
  }
  return value;
}

// Rows are counted from the top, so this is the top-left 10 by 10 corner; an icon smaller than
// that is masked everywhere.
bool masked(unsigned x, unsigned y) { return x < 10 && y < 10; }

// Type 3 is TIFF's 16-bit SHORT, and the count is the number of values, not bytes.
TiffField shortField(std::uint16_t tag, const std::vector<unsigned>& values, bool bigEndian) {
  TiffField field{tag, 3, static_cast<std::uint32_t>(values.size()), {}};
  for (unsigned value : values) put(field.value, value, 2, bigEndian);
  return field;
}

}  // namespace

Bytes maskedIconEntry(unsigned size, unsigned bpp, unsigned seed) {
  Bytes entry;
  // Palette depths get 2^bpp colours, so 4 bits gives 16; direct colour gets none.
  const unsigned colours = bpp <= 8 ? 1u << bpp : 0;
  put(entry, 40, 4);
  put(entry, size, 4);
  put(entry, size * 2, 4);  // the colour rows and the mask rows
  put(entry, 1, 2);
  put(entry, bpp, 2);
  put(entry, 0, 4);  // uncompressed
  // Rows are padded to 4 bytes: at size 16 and 4 bits, a colour row is (64 + 31) / 32 * 4 = 8
  // bytes and a mask row 4.
  const unsigned colourRow = (size * bpp + 31) / 32 * 4;
  const unsigned maskRow = (size + 31) / 32 * 4;
  put(entry, (colourRow + maskRow) * size, 4);
  entry.resize(entry.size() + 16, 0);  // resolution, colours used and important
  for (unsigned i = 0; i < colours; ++i) {
    put(entry, (i * 37 + seed) % 256 | ((i * 11) % 256) << 8 | ((255 - i) % 256) << 16, 4);
  }
  // Rows are stored bottom-up.
  for (unsigned row = size; row-- > 0;) {
    Bytes bits(colourRow, 0);
    for (unsigned x = 0; x < size; ++x) {
      // The modulus keeps each index within the palette.
      const unsigned value = (x * 5 + row * 3 + seed) % (colours > 0 ? colours : 251);
      if (bpp == 1) {
        bits[x / 8] |= static_cast<std::uint8_t>(value << (7 - x % 8));
      } else if (bpp == 4) {
        bits[x / 2] |= static_cast<std::uint8_t>(value << (x % 2 == 0 ? 4 : 0));
      } else if (bpp == 8) {
        bits[x] = static_cast<std::uint8_t>(value);
      } else {
        const unsigned channels = bpp / 8;
        for (unsigned c = 0; c < channels; ++c) {
          bits[x * channels + c] = static_cast<std::uint8_t>(value + 60 * c);
        }
        // At 32 bits the fourth byte becomes a varying alpha, overwriting the pattern value.
        if (channels == 4) bits[x * 4 + 3] = static_cast<std::uint8_t>((x * 16 + row) % 256);
      }
    }
    entry.insert(entry.end(), bits.begin(), bits.end());
  }
  for (unsigned row = size; row-- > 0;) {
    Bytes bits(maskRow, 0);
    for (unsigned x = 0; x < size; ++x) {
      // 32-bit entries get an all-zero mask and rely on their alpha; other depths mask the corner.
      if (bpp != 32 && masked(x, row)) bits[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
    entry.insert(entry.end(), bits.begin(), bits.end());
  }
  return entry;
}

Bytes iconFile(const std::vector<Bytes>& entries) {
  Bytes file;
  put(file, 0, 2);
  put(file, 1, 2);
  put(file, entries.size(), 2);
  // Data starts after the 6-byte header and 16 bytes per directory entry: two entries give 38.
  std::uint64_t offset = 6 + 16 * entries.size();
  for (const Bytes& data : entries) {
    // A PNG stream is told apart by its first byte; its width comes from the low two bytes of the
    // big-endian IHDR width, and a bitmap's from its info header.
    const bool png = data.at(0) == 0x89;
    // A PNG stream gives its size and depth in its header, a bitmap in its own.
    const unsigned width = png ? unsigned{data.at(18)} << 8 | data.at(19)
                               : unsigned{data.at(4)} | unsigned{data.at(5)} << 8;
    const unsigned bpp = png ? 32 : data.at(14);
    // Widths of 256 and above are written as 0, and the height byte repeats the width, so entries
    // are taken to be square.
    put(file, width < 256 ? width : 0, 1);
    put(file, width < 256 ? width : 0, 1);
    // Only depths up to 4 bits get a colour count, since 256 colours do not fit the byte.
    put(file, bpp <= 4 ? 1u << bpp : 0, 1);  // colour count
    put(file, 0, 1);
    put(file, 1, 2);
    put(file, bpp, 2);
    put(file, data.size(), 4);
    put(file, offset, 4);
    offset += data.size();
  }
  for (const Bytes& data : entries) file.insert(file.end(), data.begin(), data.end());
  return file;
}

std::vector<Bytes> iconEntryData(const std::string& icon) {
  std::vector<Bytes> entries;
  const std::string bytes = readFile(icon);
  const unsigned count = littleEndian(bytes, 4, 2);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
  for (unsigned i = 0; i < count; ++i) {
    const std::uint32_t size = littleEndian(bytes, 6 + 16 * i + 8, 4);
    const std::uint32_t offset = littleEndian(bytes, 6 + 16 * i + 12, 4);
    EXPECT_GE(offset, 6 + 16 * count) << "entry " << i;
    EXPECT_LE(std::uint64_t{offset} + size, bytes.size()) << "entry " << i;
    // A failure has already been recorded, and an empty result keeps callers from reading entries
    // that lie past the file's end.
    if (std::uint64_t{offset} + size > bytes.size()) return {};
    ranges.emplace_back(offset, size);
    entries.emplace_back(bytes.begin() + offset, bytes.begin() + offset + size);
  }
  // Once sorted by offset, each entry must end at or before the next one begins.
  std::sort(ranges.begin(), ranges.end());
  for (size_t i = 1; i < ranges.size(); ++i) {
    EXPECT_LE(ranges[i - 1].first + ranges[i - 1].second, ranges[i].first) << "entries overlap";
  }
  return entries;
}

Bytes tiffFile(const std::vector<TiffPage>& pages, bool bigEndian) {
  Bytes file = {bigEndian ? std::uint8_t{'M'} : std::uint8_t{'I'},
                bigEndian ? std::uint8_t{'M'} : std::uint8_t{'I'}};
  put(file, 42, 2, bigEndian);
  put(file, 8, 4, bigEndian);
  // linkAt points at the header's first-directory offset, which is patched once the first
  // directory's place is known.
  size_t linkAt = 4;
  for (const TiffPage& page : pages) {
    const std::uint64_t stripOffset = file.size();
    file.insert(file.end(), page.strip.begin(), page.strip.end());
    std::vector<TiffField> fields = page.fields;
    TiffField offsetField{273, 4, 1, {}};
    put(offsetField.value, stripOffset, 4, bigEndian);
    TiffField countField{279, 4, 1, {}};
    put(countField.value, page.strip.size(), 4, bigEndian);
    fields.push_back(offsetField);
    fields.push_back(countField);
    // TIFF directories must list tags in ascending order.
    std::sort(fields.begin(), fields.end(),
              [](const TiffField& a, const TiffField& b) { return a.tag < b.tag; });
    // Values too long for an entry go before the directory.
    std::vector<std::uint64_t> valueOffsets;
    // An offset is recorded at a word boundary for every field, but only values longer than 4
    // bytes are written there; valueOffsets stays indexed like fields.
    for (const TiffField& field : fields) {
      if (file.size() % 2 != 0) file.push_back(0);
      valueOffsets.push_back(file.size());
      if (field.value.size() > 4) file.insert(file.end(), field.value.begin(), field.value.end());
    }
    if (file.size() % 2 != 0) file.push_back(0);
    const std::uint64_t directory = file.size();
    Bytes link;
    put(link, directory, 4, bigEndian);
    // The previous link, either the header's or the last directory's next pointer, is patched to
    // point at this directory.
    std::copy(link.begin(), link.end(), file.begin() + static_cast<std::ptrdiff_t>(linkAt));
    put(file, fields.size(), 2, bigEndian);
    for (size_t i = 0; i < fields.size(); ++i) {
      put(file, fields[i].tag, 2, bigEndian);
      put(file, fields[i].type, 2, bigEndian);
      put(file, fields[i].count, 4, bigEndian);
      if (fields[i].value.size() > 4) {
        put(file, valueOffsets[i], 4, bigEndian);
      } else {
        // Values of 4 bytes or fewer sit inside the entry, padded on the right with zeros.
        Bytes value = fields[i].value;
        value.resize(4, 0);
        file.insert(file.end(), value.begin(), value.end());
      }
    }
    linkAt = file.size();
    // A zero next pointer ends the chain unless a later page patches it.
    put(file, 0, 4, bigEndian);
  }
  return file;
}

// An 8-bit palette page with no SamplesPerPixel tag (277), leaving a reader to its default; the
// colour map holds 3 × 256 shorts.
TiffPage paletteTiffPageWithoutSamplesPerPixel(unsigned width, unsigned height, bool bigEndian) {
  TiffPage page;
  std::vector<unsigned> colourMap;
  for (unsigned channel = 0; channel < 3; ++channel) {
    for (unsigned i = 0; i < 256; ++i) colourMap.push_back((i * (channel + 3) * 257) % 65536);
  }
  page.fields = {shortField(256, {width}, bigEndian),  shortField(257, {height}, bigEndian),
                 shortField(258, {8}, bigEndian),      shortField(259, {1}, bigEndian),
                 shortField(262, {3}, bigEndian),      shortField(278, {height}, bigEndian),
                 shortField(320, colourMap, bigEndian)};
  for (unsigned i = 0; i < width * height; ++i)
    page.strip.push_back(static_cast<std::uint8_t>(i * 7));
  return page;
}

// The 16-bit colour map holds 3 × 65536 shorts, so it is written before the directory and referred
// to by offset.
TiffPage palette16TiffPage(unsigned width, unsigned height, bool bigEndian) {
  TiffPage page;
  std::vector<unsigned> colourMap;
  for (unsigned channel = 0; channel < 3; ++channel) {
    for (unsigned i = 0; i < 65536; ++i) colourMap.push_back((i * 40503 + channel * 9973) % 65536);
  }
  page.fields = {shortField(256, {width}, bigEndian),  shortField(257, {height}, bigEndian),
                 shortField(258, {16}, bigEndian),     shortField(259, {1}, bigEndian),
                 shortField(262, {3}, bigEndian),      shortField(277, {1}, bigEndian),
                 shortField(278, {height}, bigEndian), shortField(320, colourMap, bigEndian)};
  for (unsigned i = 0; i < width * height; ++i)
    put(page.strip, (i * 4099 + 17) % 65536, 2, bigEndian);
  return page;
}

TiffPage rgb48TiffPage(unsigned width, unsigned height, bool bigEndian) {
  TiffPage page;
  page.fields = {shortField(256, {width}, bigEndian),      shortField(257, {height}, bigEndian),
                 shortField(258, {16, 16, 16}, bigEndian), shortField(259, {1}, bigEndian),
                 shortField(262, {2}, bigEndian),          shortField(277, {3}, bigEndian),
                 shortField(278, {height}, bigEndian)};
  // Three 16-bit samples per pixel, in the file's byte order.
  for (unsigned i = 0; i < width * height * 3; ++i) put(page.strip, i * 997 % 65536, 2, bigEndian);
  return page;
}

TiffPage photoshopRgbaTiffPage(unsigned width, unsigned height, bool bigEndian) {
  const std::string xmp = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"></x:xmpmeta>\n";
  // A record header (1C 02), the record version dataset, then a caption.
  const Bytes iptc = {0x1C, 0x02, 0x00, 0x00, 0x02, 0x00, 0x04, 0x1C, 0x02, 0x78,
                      0x00, 0x05, 'h',  'e',  'l',  'l',  'o',  0,    0,    0};
  // The explicit lengths keep the embedded characters, giving 12 bytes; the 36 in the next line
  // takes in the literal's terminating zero.
  const std::string resources = std::string("8BIM\x04\x04", 6) + std::string(6, '\0');
  const std::string layers = std::string("Adobe Photoshop Document Data Block", 36);
  const auto bytesField = [](std::uint16_t tag, std::uint16_t type, const std::string& text) {
    return TiffField{tag, type, static_cast<std::uint32_t>(text.size()),
                     Bytes(text.begin(), text.end())};
  };
  // The record's bytes as they stand, whatever the file's byte order.
  const TiffField iptcField{33723, 4, static_cast<std::uint32_t>(iptc.size() / 4), iptc};
  TiffPage page;
  page.fields = {shortField(256, {width}, bigEndian),
                 shortField(257, {height}, bigEndian),
                 shortField(258, {8, 8, 8, 8}, bigEndian),
                 shortField(259, {1}, bigEndian),
                 shortField(262, {2}, bigEndian),
                 shortField(277, {4}, bigEndian),
                 shortField(278, {height}, bigEndian),
                 shortField(338, {1}, bigEndian),  // associated alpha
                 bytesField(700, 1, xmp),
                 iptcField,
                 bytesField(34377, 1, resources),
                 bytesField(37724, 7, layers)};
  for (unsigned i = 0; i < width * height; ++i) {
    const unsigned alpha = (i * 73) % 256;
    for (unsigned colour = 0; colour < 3; ++colour) {
      // Each colour value is reduced modulo alpha + 1 and is zero where alpha is zero, so no
      // colour exceeds its alpha, as associated alpha requires.
      page.strip.push_back(
          static_cast<std::uint8_t>(alpha == 0 ? 0 : (i * 31 + colour * 101) % (alpha + 1)));
    }
    page.strip.push_back(static_cast<std::uint8_t>(alpha));
  }
  return page;
}

}  // namespace imbrix::test
