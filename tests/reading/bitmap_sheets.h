#pragma once

#include <FreeImage.h>

#include "support/temp_dir.h"

namespace imbrix::test {

// sheet.bmp, a 16 x 8 bitmap with alpha, split by -s into c.bmp and a.bmp
// and by -t into its two 8 x 8 cells t0.bmp and t1.bmp: each holds the
// colours, the alpha or the cell of `expected`.
void expectSplitsOfSheet(const TempDir& dir, FIBITMAP* expected);

}  // namespace imbrix::test
