// Output rows from source rows: the scaler's per-pixel work. A row goes in (the source row's
// pixels of blue, green and red, left to right), a row comes out, and the only state that
// passes from row to row is the chroma that samples outside the picture repeat.
#ifndef TESSORIN_RENDER_ROW_RENDER_H
#define TESSORIN_RENDER_ROW_RENDER_H

#include "render/colour_model.h"
#include "render/scale_plan.h"

#include <cstdint>

namespace tsr {

// The chroma that each of the four positions of a group last got from an inside sample.
// A sample outside the picture takes it; a position that no sample fills keeps its
// neutral start (0, stored as 128).
struct CarriedChroma {
    Yuv position[4] = {};
};

// Fills the output row `out` from `source`, a source row that lies inside the picture.
// The leading `fast_groups` groups, whose samples are all inside, go through the fast paths,
// a pair of pixels at a time. Where samples lie past the right edge, or where `carried` is
// given, the row from `tail_from` on goes sample by sample with the chroma carried from
// position to position, which starts neutral in every row. Every row samples the same
// columns, so the carried chroma depends on the source row alone; `carried`, when given,
// receives it as the row leaves it, for rows past the picture to repeat.
//
// The source row must be followed by at least one readable byte: pixels are read as words.
void render_inside_row(const uint8_t *source, const ColumnPlan &columns, ColourKey key,
                       uint8_t *out, CarriedChroma *carried) noexcept;

// Fills the output row `out` past the picture: every sample outside, with `carried`.
void render_outside_row(CarriedChroma carried, const ColumnPlan &columns, uint8_t *out) noexcept;

} // namespace tsr

#endif
