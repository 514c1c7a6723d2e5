#ifndef TESSORIN_FOLDER_OVERLAY_SIZE_H
#define TESSORIN_FOLDER_OVERLAY_SIZE_H

#include <cstdint>

namespace tsr {

// Output pixels along one axis for `source` pixels sampled every `step` source pixels:
// the single-precision quotient rounded up, then up to a multiple of 4 in double
// precision, then converted by saturate_to_u32. +inf and NaN steps give 0, a step of 0
// gives 2^32 - 1, and a negative step wraps to a size near 2^32.
uint32_t overlay_output_size(uint32_t source, float step) noexcept;

} // namespace tsr

#endif
