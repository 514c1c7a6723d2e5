// The scaler as it was first written, kept as the reference for the optimised one: the
// bitmap loaded whole, split into planes, and the output walked pixel by pixel through one
// group buffer for the whole call. Its sizes, sample positions and colour formulas are its
// own, written out plainly, so that a fault in any of the library's shows.
#ifndef TESSORIN_TESTS_RENDER_PLAIN_WALK_H
#define TESSORIN_TESTS_RENDER_PLAIN_WALK_H

#include "tessorin.h"

#include <cstdint>

namespace render_test {

// overlay_scale's contract, computed the plain way.
int plain_overlay_scale(matrix **out, const char *bitmap_path, uint32_t key_r, uint32_t key_g,
                        uint32_t key_b, float step_y, float step_x);

} // namespace render_test

#endif
