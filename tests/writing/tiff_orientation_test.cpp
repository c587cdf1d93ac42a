// A TIFF's Orientation field goes with the image into the TIFF it is
// written to, the pixels as they are stored: a camera's portrait photo is
// shown upright by every viewer after -ctif and -a as before.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "support/pillow.h"
#include "support/run.h"
#include "support/temp_dir.h"
#include "support/tiff_file.h"

namespace imbrix::test {
namespace {

// The Orientation of each page of the TIFF as Pillow reads it, 1 when absent.
std::string orientations(const TempDir& dir, const std::string& name) {
  return runChecked({"/usr/bin/python3", "-c",
                     "import sys\nfrom PIL import Image\n"
                     "im = Image.open(sys.argv[1])\n"
                     "for page in range(im.n_frames):\n"
                     "    im.seek(page)\n"
                     "    print(im.tag_v2.get(274, 1))\n",
                     name},
                    dir.path());
}

void writePortrait(const TempDir& dir) {
  runPillow("im = Image.new('RGB', (5, 3))\n"
            "im.putdata([(x * 50, y * 80, 7) for y in range(3) for x in range(5)])\n"
            "im.save('portrait.tif', tiffinfo={274: 6})\n"
            "im.save('upright.tif')\n",
            dir.path());
}

TEST(TiffOrientation, ConversionKeepsTheFieldNotARotation) {
  const struct {
    const char* what;
    std::vector<std::string> made;  // how in.tif is made from portrait.tif
  } cases[] = {
      {"little-endian", {"/usr/bin/cp", "portrait.tif", "in.tif"}},
      {"big-endian", {"/usr/bin/tiffcp", "-B", "portrait.tif", "in.tif"}},
      {"BigTIFF", {"/usr/bin/tiffcp", "-8", "portrait.tif", "in.tif"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writePortrait(dir);
    runChecked(c.made, dir.path());
    const RunResult run = runImbrix({"-ftif", "-ctif", "in.tif", "out.tif"}, dir.path());
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(orientations(dir, "out.tif"), "6\n");
    EXPECT_EQ(pillowPixels(dir, {"out.tif"}), pillowPixels(dir, {"portrait.tif"}));
    const std::string info = runChecked({"/usr/bin/tiffinfo", "out.tif"}, dir.path());
    EXPECT_NE(info.find("Orientation: row 0 rhs, col 0 top"), std::string::npos) << info;
  }
}

TEST(TiffOrientation, AppendedPageKeepsItsOwnAndOthersStayUpright) {
  TempDir dir;
  writePortrait(dir);
  ASSERT_EQ(runImbrix({"-ftif", "-ctif", "upright.tif", "book.tif"}, dir.path()).exitCode, 0);
  ASSERT_EQ(runImbrix({"-ftif", "-a", "book.tif", "portrait.tif"}, dir.path()).exitCode, 0);
  EXPECT_EQ(orientations(dir, "book.tif"), "1\n6\n");
}

// A 3 x 2 RGB page turned as `orientation` says, pointing at the EXIF
// directory at `exifAt`: a page that -m cannot copy as stored.
TiffPage turnedPageWithExif(unsigned orientation, std::uint32_t exifAt) {
  TiffPage page;
  page.fields = {tiffShorts(256, {3}, false),       tiffShorts(257, {2}, false),
                 tiffShorts(258, {8, 8, 8}, false), tiffShorts(259, {1}, false),
                 tiffShorts(262, {2}, false),       tiffShorts(274, {orientation}, false),
                 tiffShorts(277, {3}, false),       tiffShorts(278, {2}, false),
                 tiffLong(34665, exifAt, false)};
  for (unsigned i = 0; i < 3 * 2 * 3; ++i) page.strip.push_back(static_cast<std::uint8_t>(i * 14 + orientation));
  return page;
}

// Two such pages, 6 and 8, and the EXIF directory after them: one entry,
// ExifVersion "0230".
void writeTurnedPagesWithExif(const TempDir& dir) {
  const auto file = [](std::uint32_t exifAt) {
    return tiffFile({turnedPageWithExif(6, exifAt), turnedPageWithExif(8, exifAt)}, false);
  };
  Bytes bytes = file(static_cast<std::uint32_t>(file(0).size()));
  const Bytes exif = {1, 0, 0x00, 0x90, 7, 0, 4, 0, 0, 0, '0', '2', '3', '0', 0, 0, 0, 0};
  bytes.insert(bytes.end(), exif.begin(), exif.end());
  writeFile(dir.file("m.tif"), asText(bytes));
}

// Each page file of -m is shown as its page was, whether the page goes as it
// is stored or, pointing elsewhere in the file, is encoded anew.
TEST(TiffOrientation, PageFilesKeepTheirPagesOwn) {
  const struct {
    const char* what;
    void (*make)(const TempDir&);
    std::vector<std::string> names;
  } cases[] = {
      {"copied as stored",
       [](const TempDir& dir) {
         runPillow("im = Image.new('RGB', (5, 3), (9, 80, 200))\n"
                   "im.save('six.tif', tiffinfo={274: 6})\n"
                   "Image.new('RGB', (4, 2), (1, 2, 3)).save('eight.tif', tiffinfo={274: 8})\n",
                   dir.path());
         runChecked({"/usr/bin/tiffcp", "six.tif", "eight.tif", "m.tif"}, dir.path());
       },
       {"p0-5x3-24.tif", "p1-4x2-24.tif"}},
      {"encoded anew", writeTurnedPagesWithExif, {"p0-3x2-24.tif", "p1-3x2-24.tif"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    c.make(dir);
    std::set<std::string> expected = dir.entries();
    expected.insert(c.names.begin(), c.names.end());
    const RunResult run = runImbrix({"-ftif", "-m", "m.tif", "p", ".tif"}, dir.path());
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(dir.entries(), expected);
    EXPECT_EQ(orientations(dir, c.names[0]) + orientations(dir, c.names[1]), "6\n8\n");
    EXPECT_EQ(pillowPixels(dir, c.names), pillowPagePixels(dir, "m.tif"));
    for (size_t page = 0; page < 2; ++page) {
      const std::string dump = runChecked({"/usr/bin/tiffdump", c.names[page]}, dir.path());
      EXPECT_NE(dump.find(page == 0 ? "Orientation (274) SHORT (3) 1<6>"
                                    : "Orientation (274) SHORT (3) 1<8>"),
                std::string::npos)
          << dump;
      const RunResult info = runProgram({"/usr/bin/tiffinfo", c.names[page]}, dir.path());
      EXPECT_EQ(info.exitCode, 0);
      EXPECT_EQ(info.err, "");
    }
  }
}

}  // namespace
}  // namespace imbrix::test
