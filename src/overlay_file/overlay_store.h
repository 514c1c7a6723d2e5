#ifndef TESSORIN_OVERLAY_FILE_OVERLAY_STORE_H
#define TESSORIN_OVERLAY_FILE_OVERLAY_STORE_H

#include "tessorin.h"

#include <cstddef>
#include <cstdint>

namespace tsr {

// The size of an overlay file's fixed header, written before the rows.
constexpr std::size_t kOverlayHeaderBytes = 78;
// The first bytes of that header: a file that does not start with them is no overlay.
constexpr uint8_t kOverlayMagic[4] = {'o', 'g', '2', '0'};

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
