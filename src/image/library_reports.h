#pragma once

namespace imbrix {

// Turns every report of the image library, and of the TIFF codec beneath it,
// into the tool's own "Error: " lines (library/library_messages.h), for the
// library just initialised.
void routeLibraryReports();

}  // namespace imbrix
