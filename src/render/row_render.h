// Output rows from source rows: the scaler's per-pixel work.
#ifndef TESSORIN_RENDER_ROW_RENDER_H
#define TESSORIN_RENDER_ROW_RENDER_H

#include "tessorin.h"

#include "render/pixel_pack.h"
#include "render/scale_plan.h"

#include <cstdint>

namespace tsr {

// Fills output row `row` of `out` from `source`, one source row that lies inside the
// picture (pixels of blue, green, red, left to right). The result depends on the source row
// alone: the group buffer starts neutral in each row, and every chroma entry that a row
// reads was written earlier in that row, or is never written in any row.
//
// The leading `fast_groups` groups, whose samples are all inside, are converted and packed
// directly, a pair of pixels at a time. The rest of the row, from the last of those groups
// on, goes through the group buffer as the plain walk does, so samples past the right edge
// keep exactly the chroma that the buffer holds. Returns the buffer as the row leaves it:
// rows past the picture repeat its chroma.
GroupBuffer render_inside_row(const uint8_t *source, const ColumnPlan &columns, ColourKey key,
                              matrix *out, uint32_t row) noexcept;

// Fills output row `row` past the picture: every sample outside, every group the same.
void render_outside_row(GroupBuffer last_inside, matrix *out, uint32_t row) noexcept;

} // namespace tsr

#endif
