#include "image/library/png_in_bands.h"

namespace imbrix {

namespace {

IdatRewrite& rewriteOf(fi_handle handle) { return *static_cast<IdatRewrite*>(handle); }

// The writer only writes. A write the rewrite refuses is not reported to it,
// as it is not for a full disk: it writes on and the save fails at its end.
unsigned DLL_CALLCONV writeToRewrite(void* data, unsigned size, unsigned count, fi_handle handle) {
  return rewriteOf(handle).write(static_cast<const unsigned char*>(data), size_t{size} * count)
             ? count
             : 0;
}

unsigned DLL_CALLCONV readNothing(void*, unsigned, unsigned, fi_handle) { return 0; }
int DLL_CALLCONV seekRefused(fi_handle, long, int) { return -1; }
long DLL_CALLCONV tellNothing(fi_handle) { return -1; }

}  // namespace

bool writePngInBands(FIBITMAP* image, const IdatRewrite::Sink& sink, unsigned threads,
                     BandSizes sizes) {
  IdatRewrite rewrite(sink, threads, sizes);
  FreeImageIO io{readNothing, writeToRewrite, seekRefused, tellNothing};
  const bool written =
      FreeImage_SaveToHandle(FIF_PNG, image, &io, &rewrite, PNG_Z_NO_COMPRESSION) != FALSE;
  return written && rewrite.finish();
}

}  // namespace imbrix
