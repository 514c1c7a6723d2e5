#include "plain_walk.h"

#include "render/output_size.h"
#include "render/pixel_pack.h"
#include "render/saturate.h"

namespace render_test {

namespace {

using tsr::ColourKey;
using tsr::GroupBuffer;
using tsr::saturate_to_u32;

struct Planes {
    const matrix *red;
    const matrix *green;
    const matrix *blue;
};

// One output row whose source row lies inside the picture. The horizontal position runs
// on across groups: the k-th sample lies at k additions of step_x, each rounded, which can
// differ from k * step_x.
void walk_inside_row(const Planes &planes, uint32_t source_row, ColourKey key, float step_x,
                     GroupBuffer &g, matrix *out, uint32_t out_row) {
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
void walk_outside_row(GroupBuffer &g, matrix *out, uint32_t out_row) {
    for (unsigned position = 0; position < 4; ++position) {
        overlay_mark_outside(g, position);
    }
    const uint32_t groups = out->width / 8;
    for (uint32_t group = 0; group < groups; ++group) {
        overlay_pack_group(g, out, out_row, group);
    }
}

void walk(const Planes &planes, ColourKey key, float step_y, float step_x, matrix *out) {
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

// Refuses what the overlay file cannot describe (16-bit sizes) and sizes that cannot be
// walked: the saturated 2^32 - 1 of a step of 0 is not a multiple of 4.
int alloc_output(matrix **out, uint32_t width, uint32_t height) {
    if (width % 4 != 0 || height % 4 != 0 || width > 65535 || height > 65535) {
        *out = nullptr;
        return 1;
    }
    return matrix_alloc(out, height, 2 * width);
}

} // namespace

int plain_overlay_scale(matrix **out, const char *bitmap_path, uint32_t key_r, uint32_t key_g,
                        uint32_t key_b, float step_y, float step_x) {
    bitmap *source = nullptr;
    matrix *red = nullptr;
    matrix *green = nullptr;
    matrix *blue = nullptr;
    int result = 2;
    if (bitmap_load(bitmap_path, &source) == 0 &&
        bitmap_get_matrices(source, &red, &green, &blue) == 0) {
        const uint32_t width = tsr::overlay_output_size(red->width, step_x);
        const uint32_t height = tsr::overlay_output_size(red->height, step_y);
        result = alloc_output(out, width, height);
        if (result == 0) {
            walk({red, green, blue}, {key_r, key_g, key_b}, step_y, step_x, *out);
        }
    }
    matrix_free(red);
    matrix_free(green);
    matrix_free(blue);
    bitmap_free(source);
    return result;
}

} // namespace render_test
