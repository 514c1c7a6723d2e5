#include "tessorin.h"

#include "render/output_size.h"
#include "render/sample_walk.h"

#include <cstdint>

namespace {

using tsr::overlay_output_size;

// Allocates the output for W pixels by H rows, refusing sizes that cannot be walked
// safely. Every computed size is a multiple of 4 except the saturated 2^32 - 1 of a step
// of 0, which would leave no whole groups across and billions of rows down; 2 * W must
// fit in the 32-bit row width. matrix_alloc refuses empty outputs and blocks or row
// tables that size_t cannot hold.
int alloc_output(matrix **out, uint32_t width, uint32_t height) noexcept {
    if (width % 4 != 0 || height % 4 != 0 || width > UINT32_MAX / 2) {
        *out = nullptr;
        return 1;
    }
    return matrix_alloc(out, height, 2 * width);
}

} // namespace

extern "C" int overlay_scale(matrix **out, const char *bitmap_path, uint32_t key_r, uint32_t key_g,
                             uint32_t key_b, float step_y, float step_x) noexcept {
    bitmap *source = nullptr;
    matrix *red = nullptr;
    matrix *green = nullptr;
    matrix *blue = nullptr;
    int result = 2;
    if (bitmap_load(bitmap_path, &source) == 0 &&
        bitmap_get_matrices(source, &red, &green, &blue) == 0) {
        const uint32_t width = overlay_output_size(red->width, step_x);
        const uint32_t height = overlay_output_size(red->height, step_y);
        result = alloc_output(out, width, height);
        if (result == 0) {
            tsr::overlay_walk({red, green, blue}, {key_r, key_g, key_b}, step_y, step_x, *out);
        }
    }
    matrix_free(red);
    matrix_free(green);
    matrix_free(blue);
    bitmap_free(source);
    return result;
}
