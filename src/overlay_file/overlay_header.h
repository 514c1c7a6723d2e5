#ifndef TESSORIN_OVERLAY_FILE_OVERLAY_HEADER_H
#define TESSORIN_OVERLAY_FILE_OVERLAY_HEADER_H

#include <cstddef>

namespace tsr {

// The size of an overlay file's fixed header, which overlay_store writes before the rows.
constexpr std::size_t kOverlayHeaderBytes = 78;

} // namespace tsr

#endif
