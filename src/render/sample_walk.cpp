// The per-pixel loop of the scaler.
#include "render/sample_walk.h"

#include "render/pixel_pack.h"
#include "render/saturate.h"

namespace tsr {

namespace {

// One output row whose source row lies inside the picture. The horizontal position runs
// on across groups: the k-th sample lies at k additions of step_x, each rounded, which can
// differ from k * step_x.
void walk_inside_row(const Planes &planes, uint32_t source_row, ColourKey key, float step_x,
                     GroupBuffer &g, matrix *out, uint32_t out_row) noexcept {
    const uint32_t w = planes.red->width;
    const uint8_t *red = planes.red->row_table[source_row];
    const uint8_t *green = planes.green->row_table[source_row];
    const uint8_t *blue = planes.blue->row_table[source_row];
    const uint32_t groups = out->width / 8;
    float x = 0.0f;
    for (uint32_t group = 0; group < groups; ++group) {
        for (unsigned position = 0; position < 4; ++position) {
            const uint32_t c = saturate_to_u32(x);
            if (c < w) {
                overlay_convert_sample(g, position, red[c], green[c], blue[c], key.r, key.g, key.b);
            } else {
                overlay_mark_outside(g, position);
            }
            x += step_x;
        }
        overlay_pack_group(g, out, out_row, group);
    }
}

// A row past the picture's height: every sample is outside, so every group repeats the
// chroma that the buffer holds.
void walk_outside_row(GroupBuffer &g, matrix *out, uint32_t out_row) noexcept {
    for (unsigned position = 0; position < 4; ++position) {
        overlay_mark_outside(g, position);
    }
    const uint32_t groups = out->width / 8;
    for (uint32_t group = 0; group < groups; ++group) {
        overlay_pack_group(g, out, out_row, group);
    }
}

} // namespace

void overlay_walk(const Planes &planes, ColourKey key, float step_y, float step_x,
                  matrix *out) noexcept {
    const uint32_t h = planes.red->height;
    GroupBuffer g;
    float y = 0.0f;
    for (uint32_t r = 0; r < out->height; ++r) {
        const uint32_t source_row = saturate_to_u32(y);
        if (source_row < h) {
            walk_inside_row(planes, source_row, key, step_x, g, out, r);
        } else {
            walk_outside_row(g, out, r);
        }
        y += step_y;
    }
}

} // namespace tsr
