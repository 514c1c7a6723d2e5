// How much of an overlay folder's bitmap its colour key makes transparent. The folder keeps
// no trace of the picture it was imported from, so the pixels in the key colour are all
// that tells how much of the bitmap is transparent, and whether the key does anything.
#ifndef TESSORIN_TOOL_KEY_COVERAGE_H
#define TESSORIN_TOOL_KEY_COVERAGE_H

#include "tessorin_tool/checks/finding.h"
#include "tessorin_tool/checks/overlay_check.h"

#include <optional>

namespace tessorin_tool {

// The bitmap's pixels in the key colour; nothing when the folder has no key or the
// library refuses its bitmap.
std::optional<Finding> check_key_coverage(const OverlaySources &sources);

} // namespace tessorin_tool

#endif
