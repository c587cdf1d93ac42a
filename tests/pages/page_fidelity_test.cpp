// -a and -m keep what the user did not ask to change: after an append the
// former pages are the same bytes, and every reader sees one page more; the
// page files of an icon keep each entry's transparency mask.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "admission/hostile_files.h"
#include "pages/page_fixtures.h"
#include "support/icon_file.h"
#include "support/run.h"
#include "support/temp_dir.h"
#include "support/tiff_pages.h"

namespace imbrix::test {
namespace {

size_t countOf(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// How many pages Pillow reads, loading each one.
int pillowPageCount(const std::string& path) {
  const std::string script =
      "import sys\n"
      "from PIL import Image\n"
      "im = Image.open(sys.argv[1])\n"
      "if im.format == 'ICO':\n"
      "    print(len(im.ico.entry))\n"
      "else:\n"
      "    for i in range(im.n_frames):\n"
      "        im.seek(i)\n"
      "        im.load()\n"
      "    print(im.n_frames)\n";
  return std::stoi(runChecked({"/usr/bin/python3", "-c", script, path}, "."));
}

// The same page count from FreeImage, ImageMagick, Pillow and, for a TIFF,
// libtiff's tiffinfo and tiffdump.
void expectEveryReaderCounts(FREE_IMAGE_FORMAT format, const std::string& path, size_t pages) {
  EXPECT_EQ(readPages(format, path).size(), pages) << "FreeImage";
  EXPECT_EQ(countOf(runChecked({"/usr/bin/identify", path}, "."), "\n"), pages) << "identify";
  EXPECT_EQ(pillowPageCount(path), static_cast<int>(pages)) << "Pillow";
  if (format != FIF_TIFF) return;
  const RunResult info = runProgram({"/usr/bin/tiffinfo", path});
  EXPECT_EQ(info.exitCode, 0);
  EXPECT_EQ(countOf(info.out, "TIFF Directory at offset"), pages) << "tiffinfo";
  EXPECT_EQ(countOf(runChecked({"/usr/bin/tiffdump", path}, "."), "\nDirectory "), pages)
      << "tiffdump";
}

// Each file's alpha at the entry of that size as Pillow decodes it, which
// applies the AND mask, as hex.
std::vector<std::string> pillowAlpha(const std::vector<std::pair<std::string, unsigned>>& files,
                                     const std::string& directory) {
  std::string script =
      "import sys\n"
      "from PIL import Image\n"
      "for arg in sys.argv[1:]:\n"
      "    path, size = arg.rsplit(':', 1)\n"
      "    im = Image.open(path)\n"
      "    im.size = (int(size), int(size))\n"
      "    im.load()\n"
      "    print(im.convert('RGBA').getchannel('A').tobytes().hex())\n";
  std::vector<std::string> argv = {"/usr/bin/python3", "-c", script};
  for (const auto& [path, size] : files) argv.push_back(path + ":" + std::to_string(size));
  std::istringstream lines(runChecked(argv, directory));
  std::vector<std::string> alpha;
  for (std::string line; std::getline(lines, line);) alpha.push_back(line);
  return alpha;
}

TEST(PageAppendKeepsFormerPages, IconEntriesStayByteForByte) {
  TempDir dir;
  const std::vector<Bytes> entries = legacyIconEntries();
  writeFile(dir.file("icon.ico"), asText(iconFile(entries)));
  const ImagePtr added = makePage(32, 32, 32, 9);
  writeMultipage(FIF_ICO, dir.file("page.ico"), {added.get()});

  const RunResult run = runImbrix({"-fico", "-a", "icon.ico", "page.ico"}, dir.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"icon.ico", "page.ico"}));
  const std::vector<Bytes> after = iconEntryData(dir.file("icon.ico"));
  ASSERT_EQ(after.size(), entries.size() + 1);
  for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(after[i], entries[i]) << "entry " << i;
  EXPECT_EQ(after.back(), iconEntryData(dir.file("page.ico")).at(0));
  expectSameImage(readPages(FIF_ICO, dir.file("icon.ico")).back().get(), added.get());
  expectEveryReaderCounts(FIF_ICO, dir.file("icon.ico"), entries.size() + 1);
}

TEST(PageSplitOfAnIcon, EachPageFileKeepsItsEntryAndItsMask) {
  TempDir dir;
  const std::vector<Bytes> entries = legacyIconEntries();
  writeFile(dir.file("icon.ico"), asText(iconFile(entries)));

  const RunResult run = runImbrix({"-fico", "-m", "icon.ico", "p", ".ico"}, dir.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  const std::vector<std::pair<std::string, unsigned>> pages = {{"p0-16x16-4.ico", 16},
                                                               {"p1-32x32-8.ico", 32},
                                                               {"p2-48x48-24.ico", 48},
                                                               {"p3-64x64-32.ico", 64},
                                                               {"p4-128x128-32.ico", 128}};
  std::set<std::string> expectedFiles = {"icon.ico"};
  std::vector<std::pair<std::string, unsigned>> inTheIcon;
  for (size_t i = 0; i < pages.size(); ++i) {
    expectedFiles.insert(pages[i].first);
    inTheIcon.emplace_back("icon.ico", pages[i].second);
    EXPECT_EQ(iconEntryData(dir.file(pages[i].first)), std::vector<Bytes>{entries[i]})
        << pages[i].first;
  }
  EXPECT_EQ(dir.entries(), expectedFiles);

  const std::vector<std::string> expected = pillowAlpha(inTheIcon, dir.path());
  const std::vector<std::string> actual = pillowAlpha(pages, dir.path());
  EXPECT_EQ(actual, expected);
  // The 10 x 10 pixels the mask hides, so that equal alpha is not all opaque.
  ASSERT_FALSE(actual.empty());
  size_t transparent = 0;
  for (size_t at = 0; at + 2 <= actual[0].size(); at += 2) {
    if (actual[0].compare(at, 2, "00") == 0) ++transparent;
  }
  EXPECT_EQ(transparent, 100u);
}

TEST(PageSplitThenAppend, RebuildsAnIconByteForByte) {
  TempDir dir;
  const Bytes original = iconFile(legacyIconEntries());
  writeFile(dir.file("icon.ico"), asText(original));
  ASSERT_EQ(runImbrix({"-fico", "-m", "icon.ico", "p", ".ico"}, dir.path()).exitCode, 0);

  // The first page file is the start of the rebuilt icon, the others are
  // appended in order; the masks of the entries below 32 bits go with them.
  std::rename(dir.file("p0-16x16-4.ico").c_str(), dir.file("rebuilt.ico").c_str());
  for (const char* page :
       {"p1-32x32-8.ico", "p2-48x48-24.ico", "p3-64x64-32.ico", "p4-128x128-32.ico"}) {
    const RunResult run = runImbrix({"-fico", "-a", "rebuilt.ico", page}, dir.path());
    EXPECT_EQ(run.exitCode, 0) << page;
    EXPECT_EQ(run.out, "") << page;
  }
  EXPECT_EQ(readFile(dir.file("rebuilt.ico")), asText(original));
}

// A multipage TIFF the tests append to, made by a tool or byte by byte.
struct TiffCase {
  std::string name;
  std::function<void(const TempDir&)> make;  // writes m.tif and page.tif
  size_t pages;                              // in m.tif
};

void writeTiffPage(const TempDir& dir, unsigned bpp) {
  ImagePtr page =
      bpp == 16 ? ImagePtr(FreeImage_AllocateT(FIT_UINT16, 9, 7, 16)) : makePage(11, 7, bpp, 7);
  for (unsigned y = 0; bpp == 16 && y < 7; ++y) {
    auto* row = reinterpret_cast<std::uint16_t*>(FreeImage_GetScanLine(page.get(), int(y)));
    for (unsigned x = 0; x < 9; ++x) row[x] = static_cast<std::uint16_t>(x * 7000 + y * 300 + 1);
  }
  saveFixture(FIF_TIFF, page.get(), dir.file("page.tif"));
}

// A JPEG-compressed page, a grey page with alpha and a 48-bit page, each made
// by ImageMagick and joined by libtiff's tiffcp, optionally as a BigTIFF.
void writeToolMadeTiff(const TempDir& dir, bool bigTiff) {
  runChecked(
      {"/usr/bin/convert", "-size", "24x16", "gradient:red-blue", "-compress", "jpeg", "jpeg.tif"},
      dir.path());
  runChecked({"/usr/bin/convert", "-size", "20x12", "gradient:", "(", "-size", "20x12",
              "gradient:white-black", ")", "-alpha", "off", "-compose", "copy_opacity",
              "-composite", "-depth", "8", "-compress", "lzw", "grey-alpha.tif"},
             dir.path());
  runChecked(
      {"/usr/bin/convert", "-size", "10x6", "gradient:red-green", "-depth", "16", "rgb48.tif"},
      dir.path());
  std::vector<std::string> join = {"/usr/bin/tiffcp"};
  if (bigTiff) join.push_back("-8");
  for (const char* part : {"jpeg.tif", "grey-alpha.tif", "rgb48.tif", "m.tif"})
    join.push_back(part);
  runChecked(join, dir.path());
  for (const char* part : {"jpeg.tif", "grey-alpha.tif", "rgb48.tif"}) {
    std::remove(dir.file(part).c_str());
  }
}

void writeByteMadeTiff(const TempDir& dir, const std::vector<TiffPage>& pages, bool bigEndian) {
  writeFile(dir.file("m.tif"), asText(tiffFile(pages, bigEndian)));
}

// tiffdump's view of every directory without the links between them, and
// without its first line, which names the file.
std::string directoriesWithoutLinks(const std::string& path, const std::string& directory) {
  std::istringstream dump(runChecked({"/usr/bin/tiffdump", path}, directory));
  std::string kept;
  std::string line;
  std::getline(dump, line);
  while (std::getline(dump, line)) {
    if (line.rfind("Directory ", 0) == 0) line = line.substr(0, line.find(" next "));
    kept += line + "\n";
  }
  return kept;
}

TEST(PageAppendKeepsFormerPages, TiffDirectoriesStayByteForByte) {
  const std::vector<TiffCase> cases = {
      {"JPEG, grey with alpha, 48-bit",
       [](const TempDir& dir) { writeToolMadeTiff(dir, false), writeTiffPage(dir, 24); }, 3},
      {"the same as a BigTIFF",
       [](const TempDir& dir) { writeToolMadeTiff(dir, true), writeTiffPage(dir, 24); }, 3},
      {"palette without SamplesPerPixel, 48-bit",
       [](const TempDir& dir) {
         const ImagePtr palette = makePage(13, 5, 8, 1);
         writeByteMadeTiff(
             dir, {paletteTiffPage(palette.get(), false, false), rgb48TiffPage(6, 4, false)},
             false);
         writeTiffPage(dir, 8);
       },
       2},
      // Pillow reads no big-endian palette page, so the 48-bit pages stand alone here.
      {"big-endian 48-bit, 16-bit grey page added",
       [](const TempDir& dir) {
         writeByteMadeTiff(dir, {rgb48TiffPage(6, 4, true), rgb48TiffPage(3, 5, true)}, true);
         writeTiffPage(dir, 16);
       },
       2},
      {"EXIF tags in the main directory, which the library cannot write again",
       [](const TempDir& dir) {
         for (const HostileFile& file : knownHostileFiles()) {
           if (std::string(file.name) == "exif-in-main.tif")
             writeFile(dir.file("m.tif"), file.bytes);
         }
         writeTiffPage(dir, 32);
       },
       1},
  };
  for (const TiffCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    c.make(dir);
    const std::string before = readFile(dir.file("m.tif"));
    writeFile(dir.file("before.tif"), before);
    const std::string formerDump = directoriesWithoutLinks("before.tif", dir.path());

    const RunResult run = runImbrix({"-ftif", "-a", "m.tif", "page.tif"}, dir.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"m.tif", "page.tif", "before.tif"}));

    // Every former byte stays but the last directory's link to the next one.
    const std::string after = readFile(dir.file("m.tif"));
    ASSERT_GT(after.size(), before.size());
    size_t first = 0;
    while (first < before.size() && before[first] == after[first]) ++first;
    size_t last = before.size();
    while (last > first && before[last - 1] == after[last - 1]) --last;
    EXPECT_LE(last - first, 8u) << "former bytes changed from " << first << " to " << last;
    const std::string dump = directoriesWithoutLinks("m.tif", dir.path());
    EXPECT_EQ(dump.substr(0, dump.find("Directory " + std::to_string(c.pages) + ":")),
              formerDump + "\n");

    expectEveryReaderCounts(FIF_TIFF, dir.file("m.tif"), c.pages + 1);
    const ImagePtr added = loadBack(FIF_TIFF, dir.file("page.tif"));
    expectSameImage(readPages(FIF_TIFF, dir.file("m.tif")).back().get(), added.get());
  }
}

TEST(PageAppendKeepsFormerPages, IconListingNoImagesTakesItsFirstPage) {
  TempDir dir;
  writeFile(dir.file("empty.ico"), std::string("\0\0\1\0\0\0", 6));
  const ImagePtr added = makePage(16, 16, 32, 3);
  writeMultipage(FIF_ICO, dir.file("page.ico"), {added.get()});
  const RunResult run = runImbrix({"-fico", "-a", "empty.ico", "page.ico"}, dir.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(iconEntryData(dir.file("empty.ico")), iconEntryData(dir.file("page.ico")));
  expectEveryReaderCounts(FIF_ICO, dir.file("empty.ico"), 1);
}

// Directories the library may still count but whose every offset cannot be
// followed: nothing can be joined to them safely.
TEST(PageAppendKeepsFormerPages, DirectoryThatCannotBeFollowedIsRefusedUntouched) {
  Bytes pastTheEnd = iconFile({maskedIconEntry(16, 8, 1)});
  pastTheEnd[6 + 8] += 1;  // the entry's data size, one byte beyond the file
  Bytes loop = tiffFile({rgb48TiffPage(4, 4, false)}, false);
  const Bytes first(loop.begin() + 4, loop.begin() + 8);
  std::copy(first.begin(), first.end(), loop.end() - 4);  // the last directory links to the first
  const struct {
    const char* name;
    FREE_IMAGE_FORMAT format;
    Bytes bytes;
  } cases[] = {{"m.ico", FIF_ICO, pastTheEnd}, {"m.tif", FIF_TIFF, loop}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeFile(dir.file(c.name), asText(c.bytes));
    const std::string page = c.format == FIF_ICO ? "page.ico" : "page.tif";
    writeMultipage(c.format, dir.file(page), {makePage(16, 16, 24, 2).get()});

    const RunResult run =
        runImbrix({c.format == FIF_ICO ? "-fico" : "-ftif", "-a", c.name, page}, dir.path());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out.substr(run.out.rfind("Error: ")),
              std::string("Error: Failed to load multipage file ") + c.name + "\n");
    EXPECT_EQ(readFile(dir.file(c.name)), asText(c.bytes));
    EXPECT_EQ(dir.entries(), (std::set<std::string>{c.name, page}));
  }
}

// A multipage TIFF made by other software, and the names -m gives its pages
// with prefix p and suffix .tif.
struct SplitCase {
  std::string what;
  std::vector<std::vector<std::string>> make;  // commands that write m.tif from the parts
  std::vector<std::string> names;
};

// The parts the cases join: RGB, two-level and 16-bit grey pages, made
// uncompressed by ImageMagick, and Pillow's palette and grey-and-alpha pages.
void writeParts(const TempDir& dir) {
  runChecked({"/usr/bin/convert", "-size", "40x30", "gradient:red-blue", "-depth", "8", "rgb.tif"},
             dir.path());
  runChecked({"/usr/bin/convert", "-size", "40x30", "gradient:", "-threshold", "50%", "-depth", "1",
              "bw.tif"},
             dir.path());
  runChecked({"/usr/bin/convert", "-size", "24x20", "gradient:", "-depth", "16", "-colorspace",
              "gray", "g16.tif"},
             dir.path());
  for (const auto& [option, file] : std::vector<std::pair<std::string, std::string>>{
           {"jpeg", "jpeg.tif"}, {"lzw:2", "lzw.tif"}, {"packbits", "packbits.tif"}}) {
    runChecked({"/usr/bin/tiffcp", "-c", option, "rgb.tif", file}, dir.path());
  }
  runChecked({"/usr/bin/tiffcp", "-c", "g4", "bw.tif", "g4.tif"}, dir.path());
  runChecked({"/usr/bin/tiffcp", "-c", "zip", "g16.tif", "zip16.tif"}, dir.path());
  runChecked({"/usr/bin/tiffcp", "-p", "separate", "rgb.tif", "planar.tif"}, dir.path());
}

// Directory `page` of the file as tiffdump shows it, but for where its strips
// or tiles lie and where it links to.
std::string entriesOf(const std::string& path, size_t page, const std::string& directory) {
  std::istringstream dump(runChecked({"/usr/bin/tiffdump", path}, directory));
  std::string entries;
  bool inPage = false;
  for (std::string line; std::getline(dump, line);) {
    if (line.rfind("Directory ", 0) == 0) {
      inPage = line.rfind("Directory " + std::to_string(page) + ":", 0) == 0;
    } else if (inPage && !line.empty() && line.rfind("StripOffsets ", 0) != 0 &&
               line.rfind("TileOffsets ", 0) != 0) {
      entries += line + "\n";
    }
  }
  return entries;
}

// Directory `page` as tiffinfo reads it, every strip's or tile's bytes as
// stored included.
std::string fieldsAndDataOf(const std::string& path, size_t page, const std::string& directory) {
  std::istringstream info(runChecked({"/usr/bin/tiffinfo", "-d", "-r", path}, directory));
  std::string kept;
  bool inPage = false;
  for (std::string line; std::getline(info, line);) {
    if (line.rfind("=== TIFF directory ", 0) == 0) {
      inPage = line == "=== TIFF directory " + std::to_string(page) + " ===";
    } else if (inPage && !line.empty() && line.rfind("TIFF Directory at offset ", 0) != 0) {
      kept += line + "\n";
    }
  }
  return kept;
}

// The pixels of page `page` as ImageMagick and Pillow read them, as digests.
std::string pixelsOf(const std::string& path, size_t page, const std::string& directory) {
  const std::string frame = path + "[" + std::to_string(page) + "]";
  const std::string script =
      "import hashlib, sys\n"
      "from PIL import Image\n"
      "try:\n"
      "    im = Image.open(sys.argv[1])\n"
      "    im.seek(int(sys.argv[2]))\n"
      "    print(im.mode, im.size, hashlib.sha1(im.tobytes()).hexdigest())\n"
      "except Exception:\n"
      "    print('Pillow cannot read it')\n";
  return runChecked({"/usr/bin/identify", "-format", "%w %h %z %#\n", frame}, directory) +
         runChecked({"/usr/bin/python3", "-c", script, path, std::to_string(page)}, directory);
}

TEST(PageSplitOfATiff, EachPageFileHoldsThePageAsItIs) {
  const std::string pillowPages =
      "from PIL import Image\n"
      "base = Image.open('rgb.tif')\n"
      "pages = [base.convert('L').point(lambda v: v * 200).convert('I;16'),\n"
      "         base.convert('P', palette=Image.ADAPTIVE, colors=16), base.convert('LA')]\n"
      "pages[0].save('m.tif', save_all=True, append_images=pages[1:], "
      "compression='tiff_deflate')\n";
  const std::vector<SplitCase> cases = {
      {"libtiff: JPEG, G4, LZW with predictor, Deflate at 16 bits, PackBits, planar",
       {{"/usr/bin/tiffcp", "jpeg.tif", "g4.tif", "lzw.tif", "zip16.tif", "packbits.tif",
         "planar.tif", "m.tif"}},
       {"p0-40x30-24.tif", "p1-40x30-1.tif", "p2-40x30-24.tif", "p3-24x20-16.tif",
        "p4-40x30-24.tif", "p5-40x30-24.tif"}},
      {"libtiff: tiled, big-endian",
       {{"/usr/bin/tiffcp", "-B", "-t", "-w", "16", "-l", "16", "-c", "lzw", "rgb.tif", "g16.tif",
         "m.tif"}},
       {"p0-40x30-24.tif", "p1-24x20-16.tif"}},
      {"libtiff: BigTIFF",
       {{"/usr/bin/tiffcp", "-8", "jpeg.tif", "g4.tif", "zip16.tif", "m.tif"}},
       {"p0-40x30-24.tif", "p1-40x30-1.tif", "p2-24x20-16.tif"}},
      {"Pillow: 16-bit grey, palette, grey and alpha, Deflate",
       {{"/usr/bin/python3", "-c", pillowPages}},
       {"p0-40x30-16.tif", "p1-40x30-8.tif", "p2-40x30-32.tif"}},
      {"ImageMagick: LZW, 16-bit RGB",
       {{"/usr/bin/convert", "rgb.tif", "(", "-size", "12x8", "gradient:green-red", "-depth", "16",
         ")", "-compress", "lzw", "m.tif"}},
       {"p0-40x30-24.tif", "p1-12x8-48.tif"}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeParts(dir);
    for (const std::vector<std::string>& command : c.make) runChecked(command, dir.path());
    std::set<std::string> before = dir.entries();

    const RunResult run = runImbrix({"-ftif", "-m", "m.tif", "p", ".tif"}, dir.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    std::set<std::string> expected = before;
    expected.insert(c.names.begin(), c.names.end());
    EXPECT_EQ(dir.entries(), expected);
    for (size_t page = 0; page < c.names.size(); ++page) {
      SCOPED_TRACE(c.names[page]);
      const std::string& name = c.names[page];
      EXPECT_EQ(entriesOf(name, 0, dir.path()), entriesOf("m.tif", page, dir.path()));
      EXPECT_EQ(fieldsAndDataOf(name, 0, dir.path()), fieldsAndDataOf("m.tif", page, dir.path()));
      EXPECT_EQ(pixelsOf(name, 0, dir.path()), pixelsOf("m.tif", page, dir.path()));
      EXPECT_EQ(readFile(dir.file(name)).compare(0, 4, readFile(dir.file("m.tif")), 0, 4), 0)
          << "another byte order or offset size";
    }
  }
}

// A page whose directory points at an EXIF directory elsewhere in the file:
// the page file is the library's encoding of the page, without the pointer.
TEST(PageSplitOfATiff, PageWithAnExifPointerIsEncodedAnew) {
  TempDir dir;
  const TiffPage plain = rgb48TiffPage(6, 4, false);
  TiffPage pointing = plain;
  pointing.fields.push_back(TiffField{34665, 4, 1, {0, 0, 0, 0}});
  Bytes file = tiffFile({pointing, plain}, false);
  // The EXIF directory after the file's end: one entry, ExifVersion "0230".
  const auto exifAt = static_cast<std::uint32_t>(file.size());
  const Bytes exif = {1, 0, 0x00, 0x90, 7, 0, 4, 0, 0, 0, '0', '2', '3', '0', 0, 0, 0, 0};
  pointing.fields.back().value = {std::uint8_t(exifAt), std::uint8_t(exifAt >> 8),
                                  std::uint8_t(exifAt >> 16), std::uint8_t(exifAt >> 24)};
  file = tiffFile({pointing, plain}, false);
  file.insert(file.end(), exif.begin(), exif.end());
  writeFile(dir.file("m.tif"), asText(file));
  ASSERT_NE(runChecked({"/usr/bin/tiffdump", "m.tif"}, dir.path()).find("34665"),
            std::string::npos);

  const RunResult run = runImbrix({"-ftif", "-m", "m.tif", "p", ".tif"}, dir.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"m.tif", "p0-6x4-48.tif", "p1-6x4-48.tif"}));
  EXPECT_EQ(runChecked({"/usr/bin/tiffdump", "p0-6x4-48.tif"}, dir.path()).find("34665"),
            std::string::npos);
  EXPECT_EQ(pixelsOf("p0-6x4-48.tif", 0, dir.path()), pixelsOf("m.tif", 0, dir.path()));
  EXPECT_EQ(fieldsAndDataOf("p1-6x4-48.tif", 0, dir.path()),
            fieldsAndDataOf("m.tif", 1, dir.path()));
}

// The declared sizes come from one reading of the directory, before any page
// is decoded: a page declaring more than the tool decodes ends the split
// there, with one line, after the pages before it are written.
TEST(PageSplitOfHugePages, PageDeclaringAHugeSizeIsRefusedBeforeItIsRead) {
  TempDir dir;
  TiffPage huge = rgb48TiffPage(2, 2, false);
  huge.fields[0] = TiffField{256, 4, 1, {0xa0, 0x86, 0x01, 0x00}};  // 100000
  huge.fields[1] = TiffField{257, 4, 1, {0xa0, 0x86, 0x01, 0x00}};
  const ImagePtr palette = makePage(4, 3, 8, 1);
  writeFile(dir.file("m.tif"),
            asText(tiffFile({paletteTiffPage(palette.get(), false, false), huge}, false)));
  const RunResult run = runImbrix({"-ftif", "-m", "m.tif", "p", ".tif"}, dir.path());
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, "Error: Image too large: m.tif\n");
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"m.tif", "p0-4x3-8.tif"}));
}

// Every page the library decodes is one the tool's directory reader found and
// judged, also where the chain breaks right after it.
TEST(PageSplitOfHugePages, HugePageAtABrokenLinkIsRefusedAsTheConvertRefusesIt) {
  const std::string bytes = [] {
    for (const HostileFile& file : knownHostileFiles()) {
      if (std::string(file.name) == "huge-without-link.tif") return file.bytes;
    }
    return std::string();
  }();
  ASSERT_EQ(bytes.size(), 336u);
  for (const char* operation : {"-m", "-ctif"}) {
    SCOPED_TRACE(operation);
    TempDir dir;
    writeFile(dir.file("m.tif"), bytes);
    const std::vector<std::string> arguments =
        operation == std::string("-m")
            ? std::vector<std::string>{"-ftif", "-m", "m.tif", "p", ".tif"}
            : std::vector<std::string>{"-ftif", "-ctif", "m.tif", "o.tif"};
    const RunResult run = runImbrix(arguments, dir.path(), RunLimits{-1, 20});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "Error: Image too large: m.tif\n");
    EXPECT_EQ(dir.entries(), std::set<std::string>{"m.tif"});
  }
}

// The library reads an icon entry's header from its offset whatever size the
// directory gives it, so the header is judged the same way.
TEST(PageSplitOfHugePages, IconEntryDeclaringAHugeSizeIsRefusedWhateverItsRecordSays) {
  TempDir dir;
  Bytes icon = iconFile({maskedIconEntry(16, 8, 1)});
  icon[6 + 8] = 0;  // the record's data size: 0
  icon[6 + 9] = 0;
  icon[22 + 4 + 3] = 0x40;  // width 2^30
  writeFile(dir.file("m.ico"), asText(icon));
  const RunResult run = runImbrix({"-fico", "-m", "m.ico", "p", ".ico"}, dir.path());
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, "Error: Image too large: m.ico\n");
  EXPECT_EQ(dir.entries(), std::set<std::string>{"m.ico"});
}

}  // namespace
}  // namespace imbrix::test
