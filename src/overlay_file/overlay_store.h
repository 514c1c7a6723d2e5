#ifndef TESSORIN_OVERLAY_FILE_OVERLAY_STORE_H
#define TESSORIN_OVERLAY_FILE_OVERLAY_STORE_H

#include "folder/name_state.h"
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

// A request's save of the overlay file `path`, where the request found `seen`: the file
// takes the name only while the name is as the request found it (still nothing, or still
// that very unfinished file). When another caller's answer stands there instead, nothing is
// written and the result is 0, as for a cache hit; never 0 while the name holds an
// unfinished save.
OverlayStoreOutcome overlay_publish(const matrix &m, const char *path,
                                    const NameState &seen) noexcept;

} // namespace tsr

#endif
