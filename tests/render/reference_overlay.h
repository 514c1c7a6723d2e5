// A plain, independent computation of the scaler's output, for comparison with the
// library: its own running sums, its own size rounding and its own colour conversion,
// written for clarity rather than speed and sharing no code with the library.
#ifndef TESSORIN_TESTS_RENDER_REFERENCE_OVERLAY_H
#define TESSORIN_TESTS_RENDER_REFERENCE_OVERLAY_H

#include "test_pictures.h"

#include <cstdint>
#include <vector>

namespace render_test {

struct ReferenceOverlay {
    uint32_t width = 0;         // output pixels per row
    uint32_t height = 0;        // output rows
    std::vector<uint8_t> bytes; // height rows of 2 * width bytes, top row first
};

// The expected output of scaling `picture` with `key` and any two steps; a width or height
// of 0 means the library has no output to give (and overlay_scale gives 1).
ReferenceOverlay reference_overlay(const Picture &picture, Key key, float step_y, float step_x);

} // namespace render_test

#endif
