// The icon directory reader on small files made byte by byte: which
// directories it follows, what each entry's data declares, and where an
// entry's AND mask hides pixels.
#include "image/formats/icon_directory.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/icon_file.h"

namespace imbrix::test {
namespace {

// The first bytes of a PNG stream: the signature and the header chunk
// (its CRC left zero; only the fields are read).
Bytes pngStart(std::uint32_t width, std::uint32_t height, std::uint8_t depth,
               std::uint8_t colourType) {
  Bytes bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (const std::uint32_t value : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) {
      bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
  }
  bytes.insert(bytes.end(), {depth, colourType, 0, 0, 0, 0, 0, 0, 0});
  return bytes;
}

std::optional<IconDirectory> directoryOf(const Bytes& file) {
  return readIconDirectory(MemorySource(file.data(), file.size()));
}

TEST(IconDirectory, ListsEveryEntryAndWhatItsDataDeclares) {
  const Bytes file = iconFile({maskedIconEntry(16, 4, 1), pngStart(300, 200, 16, 2)});
  const MemorySource source(file.data(), file.size());
  const std::optional<IconDirectory> directory = readIconDirectory(source);
  ASSERT_TRUE(directory.has_value());
  EXPECT_EQ(directory->kind, 1u);
  ASSERT_EQ(directory->entries.size(), 2u);
  EXPECT_EQ(directory->entries[0].dataOffset, iconDirectoryEnd(2));

  const std::optional<DeclaredSize> bitmap = declaredIconSize(source, directory->entries[0]);
  ASSERT_TRUE(bitmap.has_value());
  EXPECT_EQ(bitmap->width, 16u);
  EXPECT_EQ(bitmap->height, 16u) << "the bitmap header counts the mask rows too";
  EXPECT_EQ(bitmap->bitsPerPixel, 4u);
  const std::optional<DeclaredSize> png = declaredIconSize(source, directory->entries[1]);
  ASSERT_TRUE(png.has_value());
  EXPECT_EQ(png->width, 300u);
  EXPECT_EQ(png->height, 200u);
  EXPECT_EQ(png->bitsPerPixel, 48u);

  // The directory written back from its entries is the one read.
  const Bytes written = iconDirectoryBytes(directory->kind, directory->entries);
  EXPECT_EQ(written,
            Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(written.size())));
}

TEST(IconDirectory, IsRefusedWhereItsEntriesCannotBeFollowed) {
  const Bytes sound = iconFile({maskedIconEntry(16, 8, 1), maskedIconEntry(16, 8, 2)});
  Bytes cursor = sound;
  cursor[2] = 2;
  Bytes beforeTheDirectory = sound;
  putLittleEndian32(&beforeTheDirectory.at(6 + 16 + 12), 6);  // the second entry's data offset
  Bytes pastTheEnd = sound;
  putLittleEndian32(&pastTheEnd.at(6 + 16 + 8), static_cast<std::uint32_t>(sound.size()));
  Bytes moreRecordsThanTheFile = sound;
  moreRecordsThanTheFile[4] = 0xff;
  Bytes reservedField = sound;
  reservedField[0] = 1;
  Bytes unknownKind = sound;
  unknownKind[2] = 3;

  EXPECT_TRUE(directoryOf(sound).has_value());
  EXPECT_TRUE(directoryOf(cursor).has_value());
  EXPECT_FALSE(directoryOf(beforeTheDirectory).has_value()) << "data inside the directory";
  EXPECT_FALSE(directoryOf(pastTheEnd).has_value()) << "data past the end";
  EXPECT_FALSE(directoryOf(moreRecordsThanTheFile).has_value());
  EXPECT_FALSE(directoryOf(reservedField).has_value());
  EXPECT_FALSE(directoryOf(unknownKind).has_value());
  EXPECT_FALSE(directoryOf(Bytes(sound.begin(), sound.begin() + 5)).has_value());

  // Records and data starts are still read one by one where the directory
  // as a whole is refused, as the library's reader takes them.
  const MemorySource source(beforeTheDirectory.data(), beforeTheDirectory.size());
  ASSERT_TRUE(readIconHeader(source).has_value());
  EXPECT_EQ(readIconHeader(source)->count, 2u);
  const std::optional<IconEntry> second = readIconEntry(source, 1);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->dataOffset, 6u);
  const std::optional<IconImageStart> start = readIconImageStart(source, *second);
  ASSERT_TRUE(start.has_value());
  EXPECT_FALSE(start->png);
}

TEST(IconMask, IsReadWhereTheLibrarysReaderFindsIt) {
  for (const unsigned bpp : {1u, 4u, 8u, 16u, 24u}) {
    SCOPED_TRACE(bpp);
    const Bytes file = iconFile({maskedIconEntry(16, bpp, 1)});
    const MemorySource source(file.data(), file.size());
    const std::optional<IconEntry> entry = readIconEntry(source, 0);
    ASSERT_TRUE(entry.has_value());
    const std::optional<IconMask> mask = readIconMask(source, *entry);
    ASSERT_TRUE(mask.has_value());
    EXPECT_EQ(mask->width, 16u);
    EXPECT_EQ(mask->height, 16u);
    EXPECT_TRUE(mask->hidesAnyPixel());
    // The fixture hides the top-left 10 x 10 pixels; rows count from the bottom.
    EXPECT_TRUE(mask->hides(0, 15));
    EXPECT_TRUE(mask->hides(9, 6));
    EXPECT_FALSE(mask->hides(10, 15));
    EXPECT_FALSE(mask->hides(0, 5));

    IconEntry cutShort = *entry;
    --cutShort.dataSize;
    EXPECT_FALSE(readIconMask(source, cutShort).has_value()) << "the mask's last byte outside";

    Bytes clear = file;
    const std::ptrdiff_t maskBytes = std::ptrdiff_t{4} * 16;
    std::fill(clear.end() - maskBytes, clear.end(), 0);
    const MemorySource clearSource(clear.data(), clear.size());
    const std::optional<IconMask> empty = readIconMask(clearSource, *entry);
    ASSERT_TRUE(empty.has_value());
    EXPECT_FALSE(empty->hidesAnyPixel());
  }
  // The alpha of a 32-bit entry says all; its mask is left to those who
  // cannot show alpha.
  const Bytes file = iconFile({maskedIconEntry(16, 32, 1)});
  const MemorySource source(file.data(), file.size());
  EXPECT_FALSE(readIconMask(source, *readIconEntry(source, 0)).has_value());
}

}  // namespace
}  // namespace imbrix::test
