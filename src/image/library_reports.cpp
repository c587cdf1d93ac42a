/*
 * Points the image library's message callback and the TIFF codec's handlers at the tool's own
 * reporting.
 */
#include "image/library_reports.h"

#include <FreeImage.h>

#include "image/library/library_messages.h"
#include "image/library/tiff_messages.h"

namespace imbrix {

void routeLibraryReports() {
  FreeImage_SetOutputMessage(onLibraryMessage);
  installTiffMessageHandlers();
}

}  // namespace imbrix
