/*
 * Lays out a classic or BigTIFF file in memory. TiffWriter writes the header with a zero link;
 * each page then appends its strip, its out-of-line field values and its directory in the chosen
 * order, and patches the previous link to point at the new directory. Values that fit in an
 * entry's offset slot are stored inline and padded with zeros. Longer ones sit on word boundaries
 * and are referred to by offset. Those offsets are computed before the values are written, so
 * longValueOffsets and longValues must step through the fields identically.
 */
#include "support/tiff_file.h"

#include <algorithm>

namespace imbrix::test {

namespace {

// The TIFF types SHORT and LONG, and the StripOffsets and StripByteCounts tags.
enum : std::uint16_t { kShort = 3, kLong = 4, kStripOffsets = 273, kStripByteCounts = 279 };

// Writes the low byteCount bytes of value; 0x0102 in 2 bytes is 01 02 big-endian and 02 01
// little-endian.
void put(Bytes& out, std::uint64_t value, unsigned byteCount, bool bigEndian) {
  for (unsigned i = 0; i < byteCount; ++i) {
    const unsigned shift = 8 * (bigEndian ? byteCount - 1 - i : i);
    out.push_back(static_cast<std::uint8_t>(value >> shift));
  }
}

// Works on a copy and returns it in ascending tag order, the order a directory's entries take.
std::vector<TiffField> sortedByTag(std::vector<TiffField> fields) {
  std::sort(fields.begin(), fields.end(),
            [](const TiffField& a, const TiffField& b) { return a.tag < b.tag; });
  return fields;
}

class TiffWriter {
 public:
  explicit TiffWriter(const TiffLayout& layout) : layout_(layout) {
    // The byte order mark "II" or "MM", then 42, or 43 for BigTIFF, which adds its offset size 8
    // and a zero word.
    const std::uint8_t order = layout.bigEndian ? 'M' : 'I';
    file_ = {order, order};
    number(layout.bigTiff ? 43 : 42, 2);
    if (layout.bigTiff) number(8, 2), number(0, 2);  // the offsets' size
    // The first directory's offset goes here; directory() overwrites the zero.
    linkAt_ = file_.size();
    offset(0);
  }

  void page(const TiffPage& page) {
    std::vector<TiffField> fields = sortedByTag(page.fields);
    // Aligning first makes the directory start exactly at file_.size(), so the offsets computed
    // below match where directory() places things.
    if (layout_.directoryFirst) wordAlign();
    // Directory first: the values start right behind this directory, whose size already counts the
    // two strip fields not yet added. Behind: the values start at the current end.
    const std::uint64_t fieldsAt =
        layout_.directoryFirst ? file_.size() + directorySize(page) : file_.size();
    const std::uint64_t stripAt =
        layout_.directoryFirst ? longValuesEnd(fields, fieldsAt) : fieldsAt;
    if (!page.strip.empty()) {
      // Strip fields are added only now that stripAt is known; each is one LONG that fits inline,
      // so adding them shifts no long value.
      fields.push_back(tiffLong(kStripOffsets, static_cast<std::uint32_t>(stripAt), bigEndian()));
      fields.push_back(
          tiffLong(kStripByteCounts, static_cast<std::uint32_t>(page.strip.size()), bigEndian()));
      fields = sortedByTag(fields);
    }
    if (layout_.directoryFirst) {
      directory(fields, longValueOffsets(fields, fieldsAt));
      longValues(fields);
      strip(page);
    } else {
      strip(page);
      // The offsets are taken after the strip is written, since the values follow it.
      const std::vector<std::uint64_t> valueOffsets = longValueOffsets(fields, file_.size());
      longValues(fields);
      directory(fields, valueOffsets);
    }
  }

  Bytes bytes() const { return file_; }

 private:
  bool bigEndian() const { return layout_.bigEndian; }
  unsigned offsetSize() const { return layout_.bigTiff ? 8 : 4; }
  // The slot holds 4 bytes in a classic TIFF and 8 in BigTIFF; one SHORT fits inline, while a
  // 768-entry colour map of 1536 bytes goes out of line.
  bool isLong(const TiffField& field) const { return field.value.size() > offsetSize(); }

  void number(std::uint64_t value, unsigned byteCount) {
    put(file_, value, byteCount, bigEndian());
  }
  void offset(std::uint64_t value) { number(value, offsetSize()); }
  void wordAlign() {
    if (file_.size() % 2 != 0) file_.push_back(0);
  }

  std::uint64_t directorySize(const TiffPage& page) const {
    // The count field, one entry per field (12 bytes classic, 20 BigTIFF), then the next link; a
    // classic page of 7 fields plus the strip pair takes 2 + 9 × 12 + 4 = 114 bytes.
    const std::size_t count = page.fields.size() + (page.strip.empty() ? 0 : 2);
    const unsigned countSize = layout_.bigTiff ? 8 : 2;
    return countSize + count * (4 + 2 * offsetSize()) + offsetSize();
  }

  // Each long value at the next word boundary from `at`.
  std::vector<std::uint64_t> longValueOffsets(const std::vector<TiffField>& fields,
                                              std::uint64_t at) const {
    std::vector<std::uint64_t> offsets;
    for (const TiffField& field : fields) {
      // Rounds up to even, mirroring the wordAlign that longValues does before each field; inline
      // fields also get an entry here, which directory() ignores.
      at += at % 2;
      offsets.push_back(at);
      if (isLong(field)) at += field.value.size();
    }
    return offsets;
  }
  // The strip fields are short: they move no long value.
  std::uint64_t longValuesEnd(const std::vector<TiffField>& fields, std::uint64_t at) const {
    const std::vector<std::uint64_t> offsets = longValueOffsets(fields, at);
    std::uint64_t end = at;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      // The end of the last long value, or `at` when there is none.
      if (isLong(fields[i])) end = offsets[i] + fields[i].value.size();
    }
    return end;
  }

  void longValues(const std::vector<TiffField>& fields) {
    for (const TiffField& field : fields) {
      wordAlign();
      if (isLong(field)) file_.insert(file_.end(), field.value.begin(), field.value.end());
    }
  }

  void strip(const TiffPage& page) {
    file_.insert(file_.end(), page.strip.begin(), page.strip.end());
  }

  void directory(const std::vector<TiffField>& fields,
                 const std::vector<std::uint64_t>& valueOffsets) {
    // The directory starts on a word boundary, and that position is patched into the previous
    // link.
    wordAlign();
    Bytes link;
    put(link, file_.size(), offsetSize(), bigEndian());
    std::copy(link.begin(), link.end(), file_.begin() + static_cast<std::ptrdiff_t>(linkAt_));
    // The entry count takes 2 bytes, or 8 in BigTIFF; then each entry holds tag, type, count and
    // either the value or its offset.
    number(fields.size(), layout_.bigTiff ? 8 : 2);
    for (std::size_t i = 0; i < fields.size(); ++i) {
      number(fields[i].tag, 2);
      number(fields[i].type, 2);
      number(fields[i].count, layout_.bigTiff ? 8 : 4);
      if (isLong(fields[i])) {
        offset(valueOffsets[i]);
      } else {
        Bytes value = fields[i].value;
        // Inline values are padded with zeros to the slot size.
        value.resize(offsetSize(), 0);
        file_.insert(file_.end(), value.begin(), value.end());
      }
    }
    // This directory's own link stays 0 unless a later page patches it.
    linkAt_ = file_.size();
    offset(0);
  }

  TiffLayout layout_;
  Bytes file_;
  std::size_t linkAt_ = 0;
};

}  // namespace

TiffField tiffShorts(std::uint16_t tag, const std::vector<unsigned>& values, bool bigEndian) {
  TiffField field{tag, kShort, static_cast<std::uint32_t>(values.size()), {}};
  for (unsigned value : values) put(field.value, value, 2, bigEndian);
  return field;
}

TiffField tiffLong(std::uint16_t tag, std::uint32_t value, bool bigEndian) {
  TiffField field{tag, kLong, 1, {}};
  put(field.value, value, 4, bigEndian);
  return field;
}

Bytes tiffFile(const std::vector<TiffPage>& pages, const TiffLayout& layout) {
  TiffWriter writer(layout);
  for (const TiffPage& page : pages) writer.page(page);
  return writer.bytes();
}

Bytes tiffFile(const std::vector<TiffPage>& pages, bool bigEndian) {
  // Classic TIFF with each directory behind its values and strip.
  return tiffFile(pages, TiffLayout{bigEndian, false, false});
}

}  // namespace imbrix::test
