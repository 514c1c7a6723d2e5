#ifndef TESSORIN_OVERLAY_FILE_WRITE_IN_PLACE_H
#define TESSORIN_OVERLAY_FILE_WRITE_IN_PLACE_H

#include "overlay_file/overlay_contents.h"

namespace tsr {

// Writes `contents` into whatever node stands under `path` (a device, a FIFO), creating a
// regular file when none does. A FIFO without a reader is refused rather than waited for.
// Returns true when everything was written. `*regular` tells whether the file opened was a
// regular file (or may have been): after a failure, a part of the contents may stand there.
bool write_in_place(const char *path, const OverlayContents &contents, bool *regular) noexcept;

} // namespace tsr

#endif
