// The grid arithmetic on its own: whole cells only, rectangles counted from the
// top-left, and growth that never wraps past the library's int sizes.
#include "tiles/tile_grid.h"

#include <gtest/gtest.h>

#include <climits>
#include <tuple>

namespace imbrix {
namespace {

// Member-wise equality over all four edges, so a single EXPECT_TRUE can check a whole rectangle.
bool operator==(const PixelRectangle& a, const PixelRectangle& b) {
  return std::tie(a.left, a.top, a.right, a.bottom) == std::tie(b.left, b.top, b.right, b.bottom);
}

// INT_MAX held as an unsigned value, so sums in the tables below such as kIntMax - 1 stay
// unsigned.
constexpr unsigned kIntMax = INT_MAX;

TEST(TileGrid, CountsWholeCellsOnly) {
  struct Case {
    unsigned width, height;
    TileSize tile;
    unsigned columns, rows;
  };
  // Worked numbers: 100 / 32 gives 3 columns and drops a 4-pixel strip, and 31 < 32 gives none.
  // UINT_MAX / INT_MAX is 2 because UINT_MAX is 2 * INT_MAX + 1, so one pixel is left over.
  const Case cases[] = {
      {100, 64, {32, 32}, 3, 2},         {96, 70, {32, 32}, 3, 2},
      {31, 64, {32, 32}, 0, 2},          {64, 31, {32, 32}, 2, 0},
      {5, 5, {INT_MAX, INT_MAX}, 0, 0},  {UINT_MAX, UINT_MAX, {1, 1}, UINT_MAX, UINT_MAX},
      {UINT_MAX, 7, {INT_MAX, 7}, 2, 1},
  };
  for (const Case& c : cases) {
    const TileGrid grid = tileGridOf(c.width, c.height, c.tile);
    EXPECT_EQ(grid.columns, c.columns) << c.width << "x" << c.height;
    EXPECT_EQ(grid.rows, c.rows) << c.width << "x" << c.height;
  }
}

TEST(TileGrid, CellRectangleFromTheTopLeftWithExclusiveEdges) {
  struct Case {
    unsigned width, height;
    TileSize tile;
    Cell cell;
    PixelRectangle expected;
  };
  // Right and bottom lie one past the cell. Cell (2, 3) of 10 x 5 cells spans x 20 to 30 and y 15
  // to 20, so it ends flush with a 30 x 20 image.
  const Case cases[] = {
      {100, 64, {32, 32}, {0, 0}, {0, 0, 32, 32}},
      {100, 64, {32, 32}, {2, 1}, {64, 32, 96, 64}},
      {96, 70, {32, 32}, {1, 1}, {32, 32, 64, 64}},
      {30, 20, {10, 5}, {2, 3}, {20, 15, 30, 20}},
      // The last cell whose edge an int still holds.
      {UINT_MAX, 1, {1, 1}, {INT_MAX - 1, 0}, {INT_MAX - 1, 0, INT_MAX, 1}},
  };
  for (const Case& c : cases) {
    const std::optional<PixelRectangle> rectangle =
        cellRectangle(c.width, c.height, c.tile, c.cell);
    ASSERT_TRUE(rectangle.has_value()) << c.cell.column << "," << c.cell.row;
    EXPECT_TRUE(*rectangle == c.expected) << c.cell.column << "," << c.cell.row;
  }
}

TEST(TileGrid, NoRectangleForCellsOutsideTheImageOrBeyondInt) {
  struct Case {
    const char* what;
    unsigned width, height;
    TileSize tile;
    Cell cell;
  };
  // Column 3 of a 100-pixel sheet lies in its 4-pixel strip. Column INT_MAX of 1-pixel cells would
  // end at INT_MAX + 1, and row 1 of INT_MAX-high cells at 2 * INT_MAX. Signed cell indices also
  // let -1 and INT64_MAX be tried.
  const Case cases[] = {
      {"right strip", 100, 64, {32, 32}, {3, 0}},
      {"bottom strip", 96, 70, {32, 32}, {0, 2}},
      {"bottom row of a grid with no rows", 64, 16, {32, 32}, {0, -1}},
      {"left of the image", 64, 64, {32, 32}, {-1, 0}},
      {"no columns", 16, 64, {32, 32}, {0, 0}},
      {"right edge one past INT_MAX", UINT_MAX, 1, {1, 1}, {INT_MAX, 0}},
      {"bottom edge past INT_MAX", 1, UINT_MAX, {1, INT_MAX}, {0, 1}},
      {"far beyond any width", 64, 64, {32, 32}, {INT64_MAX, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(cellRectangle(c.width, c.height, c.tile, c.cell).has_value()) << c.what;
  }
}

// A grid before growth, with the canvas size and insertion cell that planGrowth must give for it;
// maxColumns 0 means there is no column limit.
struct GrowthCase {
  const char* what;
  TileGrid grid;
  TileSize tile;
  int maxColumns;
  int canvasWidth, canvasHeight;
  Cell insertion;
};

TEST(TileGrid, GrowsByAColumnBelowTheLimitAndByARowAtIt) {
  // Below the limit, or with none, the canvas gains a column and the tile goes to that column's
  // bottom row: {3, 2} gives 128 x 64 and cell (3, 1). At or past the limit it gains a row and the
  // tile starts it: {4, 1} under -c2 gives 128 x 64 and (0, 1). A grid with no columns keeps its
  // height and gets one column.
  const GrowthCase cases[] = {
      {"1 < 3", {1, 1}, {32, 32}, 3, 64, 32, {1, 0}},
      {"2 < 3", {2, 1}, {32, 32}, 3, 96, 32, {2, 0}},
      {"3 >= 3", {3, 1}, {32, 32}, 3, 96, 64, {0, 1}},
      {"3 >= 3 again", {3, 2}, {32, 32}, 3, 96, 96, {0, 2}},
      {"no limit", {3, 2}, {32, 32}, 0, 128, 64, {3, 1}},
      {"-c1 on four columns", {4, 1}, {32, 32}, 1, 128, 64, {0, 1}},
      {"limit below the width", {4, 1}, {32, 32}, 2, 128, 64, {0, 1}},
      {"narrow grid", {0, 2}, {32, 32}, 0, 32, 64, {0, 1}},
      {"narrow grid under a limit", {0, 2}, {32, 32}, 5, 32, 64, {0, 1}},
      {"non-square cells", {2, 3}, {10, 4}, 2, 20, 16, {0, 3}},
      {"up to the pixel budget", {16383, 16384}, {1, 1}, 0, 16384, 16384, {16383, 16383}},
      {"a row up to the pixel budget", {512, 511}, {32, 32}, 512, 16384, 16384, {0, 511}},
  };
  for (const GrowthCase& c : cases) {
    const std::optional<Growth> growth = planGrowth(c.grid, c.tile, c.maxColumns);
    ASSERT_TRUE(growth.has_value()) << c.what;
    EXPECT_EQ(growth->canvasWidth, c.canvasWidth) << c.what;
    EXPECT_EQ(growth->canvasHeight, c.canvasHeight) << c.what;
    EXPECT_EQ(growth->insertion.column, c.insertion.column) << c.what;
    EXPECT_EQ(growth->insertion.row, c.insertion.row) << c.what;
  }
}

TEST(TileGrid, NoGrowthToAnEmptyCanvasOrOnePastInt) {
  struct Case {
    const char* what;
    TileGrid grid;
    TileSize tile;
    int maxColumns;
  };
  // Refusals, worked: 3 cells of 2^30 pixels pass INT_MAX. 65536 cells of 65536 pixels make 2^32,
  // which 32 unsigned bits hold as 0. Three rows of INT_MAX / 2 pixels pass INT_MAX even when only
  // a column is added. A 32768 x 32768 canvas is refused, while the 16384 x 16384 one above is
  // allowed.
  const Case cases[] = {
      {"no columns and no rows: no pixel rows", {0, 0}, {32, 32}, 0},
      {"no columns and no rows under a limit", {0, 0}, {32, 32}, 4},
      {"a column to 4 GiB at 32 bits", {32767, 32768}, {1, 1}, 0},
      {"a row to 4 GiB at 32 bits", {1024, 1023}, {32, 32}, 1024},
      {"width exactly INT_MAX", {kIntMax - 1, 1}, {1, 1}, 0},
      {"width one past INT_MAX", {kIntMax, 1}, {1, 1}, 0},
      {"height one past INT_MAX", {1, kIntMax}, {1, 1}, 1},
      {"width would wrap a 32-bit int negative", {2, 1}, {1 << 30, 1}, 0},
      {"width would wrap 32 unsigned bits to zero", {65535, 1}, {65536, 1}, 0},
      {"column count would wrap", {UINT_MAX, 1}, {1, 1}, 0},
      {"row count would wrap", {1, UINT_MAX}, {1, 1}, 1},
      {"huge cells", {1, 1}, {INT_MAX, INT_MAX}, 0},
      {"height past INT_MAX while growing by a column", {1, 3}, {1, INT_MAX / 2}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(planGrowth(c.grid, c.tile, c.maxColumns).has_value()) << c.what;
  }
}

}  // namespace
}  // namespace imbrix
