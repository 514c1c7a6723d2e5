#include "plain_walk.h"

#include <cmath>
#include <cstdint>

namespace render_test {

namespace {

// The steps of the scaler written out on their own, sharing nothing with the library's
// code: the conversion to an unsigned index, the output size, the colour conversion with
// its key test, and the packing through a group buffer that lives for the whole call.

// Truncation toward zero into 32 bits: NaN gives 0, 2^32 and more 2^32 - 1, -2^31 to -1 the
// two's-complement pattern, anything lower 2^31.
template <typename Float> uint32_t to_index(Float v) {
    if (std::isnan(v)) {
        return 0;
    }
    if (v >= Float(4294967296.0)) {
        return UINT32_MAX;
    }
    if (v > Float(-1)) {
        return static_cast<uint32_t>(v);
    }
    if (v >= Float(-2147483648.0)) {
        return static_cast<uint32_t>(static_cast<int64_t>(v));
    }
    return 2147483648u;
}

uint32_t output_size(uint32_t source, float step) {
    const float quotient = std::ceil(static_cast<float>(source) / step);
    return to_index(std::ceil(static_cast<double>(quotient) * 0.25) * 4.0);
}

struct GroupBuffer {
    int32_t luma[4] = {0, 0, 0, 0};
    int32_t cb[4] = {0, 0, 0, 0};
    int32_t cr[4] = {0, 0, 0, 0};
};

struct ColourKey {
    uint32_t r, g, b;
};

void convert_sample(GroupBuffer &g, unsigned position, uint8_t r, uint8_t gr, uint8_t b,
                    ColourKey key) {
    g.cb[position] = (512 * b - 173 * r - 339 * gr) >> 10;
    g.cr[position] = (512 * r - 429 * gr - 82 * b) >> 10;
    if (r == key.r && gr == key.g && b == key.b) {
        g.luma[position] = 255;
        return;
    }
    const int32_t y = (306 * r + 601 * gr + 117 * b) >> 10;
    g.luma[position] = y == 255 ? 254 : y;
}

void mark_outside(GroupBuffer &g, unsigned position) {
    g.luma[position] = 255;
}

uint8_t pair(int32_t a, int32_t b) {
    return static_cast<uint8_t>(((a + b) >> 1) + 128);
}

void pack_group(const GroupBuffer &g, matrix *out, uint32_t row, uint32_t group) {
    uint8_t *p = out->row_table[row] + 8 * group;
    for (unsigned i = 0; i < 4; i += 2) {
        p[2 * i] = pair(g.cb[i], g.cb[i + 1]);
        p[2 * i + 1] = static_cast<uint8_t>(g.luma[i]);
        p[2 * i + 2] = pair(g.cr[i], g.cr[i + 1]);
        p[2 * i + 3] = static_cast<uint8_t>(g.luma[i + 1]);
    }
}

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
            const uint32_t c = to_index(x);
            if (c < w) {
                convert_sample(g, position, red[c], green[c], blue[c], key);
            } else {
                mark_outside(g, position);
            }
            x += step_x;
        }
        pack_group(g, out, out_row, group);
    }
}

// A row past the picture's height: every sample is outside, so every group repeats the
// chroma that the buffer holds.
void walk_outside_row(GroupBuffer &g, matrix *out, uint32_t out_row) {
    for (unsigned position = 0; position < 4; ++position) {
        mark_outside(g, position);
    }
    const uint32_t groups = out->width / 8;
    for (uint32_t group = 0; group < groups; ++group) {
        pack_group(g, out, out_row, group);
    }
}

void walk(const Planes &planes, ColourKey key, float step_y, float step_x, matrix *out) {
    const uint32_t h = planes.red->height;
    GroupBuffer g;
    float y = 0.0f;
    for (uint32_t r = 0; r < out->height; ++r) {
        const uint32_t source_row = to_index(y);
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
        const uint32_t width = output_size(red->width, step_x);
        const uint32_t height = output_size(red->height, step_y);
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
