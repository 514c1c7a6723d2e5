#ifndef TESSORIN_RENDER_SAMPLE_WALK_H
#define TESSORIN_RENDER_SAMPLE_WALK_H

#include "tessorin.h"

#include <cstdint>

namespace tsr {

struct Planes {
    const matrix *red;
    const matrix *green;
    const matrix *blue;
};

struct ColourKey {
    uint32_t r;
    uint32_t g;
    uint32_t b;
};

// Fills every byte of `out` (H rows of 2 * W bytes, W a multiple of 4) with nearest-
// neighbour samples of the planes. Sample positions are running single-precision sums of
// the steps, reset at the start of every row, and truncated to source indices; a sample at
// or past the planes' width or height is outside and transparent.
void overlay_walk(const Planes &planes, ColourKey key, float step_y, float step_x,
                  matrix *out) noexcept;

} // namespace tsr

#endif
