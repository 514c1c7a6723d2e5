#ifndef TESSORIN_OVERLAY_FILE_OVERLAY_STORE_H
#define TESSORIN_OVERLAY_FILE_OVERLAY_STORE_H

#include "folder/overlay_folder.h"
#include "tessorin.h"

namespace tsr {

// What a save did: its result (overlay_save's) and, after a failure that left part of the
// overlay in a regular file under the name, the error of removing that name (0 when it is
// gone). The save removes such a file itself; the caller only reports a removal that failed.
struct OverlayStoreOutcome {
    int result;
    int removal_error;
};

// overlay_save, with the outcome of its clean-up.
OverlayStoreOutcome overlay_store(const matrix &m, const char *path) noexcept;

} // namespace tsr

#endif
