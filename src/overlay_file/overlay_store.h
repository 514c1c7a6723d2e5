#ifndef TESSORIN_OVERLAY_FILE_OVERLAY_STORE_H
#define TESSORIN_OVERLAY_FILE_OVERLAY_STORE_H

#include "tessorin.h"

namespace tsr {

// What a save did: its result (overlay_save's) and, for a failure, whether a regular file
// that the save itself opened for writing in place may now stand under the name, holding
// part of the overlay. That file is the only thing a failed save can leave under the name.
struct OverlayStoreOutcome {
    int result;
    bool left_partial_file;
};

// overlay_save, with the outcome that the request needs to clean up after a failure.
OverlayStoreOutcome overlay_store(const matrix &m, const char *path) noexcept;

} // namespace tsr

#endif
