#pragma once

namespace imbrix {

// Routes the TIFF codec's own reports through the library's message hook.
void installTiffMessageHandlers();

}  // namespace imbrix
