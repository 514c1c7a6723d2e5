// Feeds arbitrary bitmap files and scale steps (negative, -0, tiny, NaN and infinite ones
// included) to overlay_scale. Every input must end in a result code with the output slot as
// the header describes, an output the overlay file can describe, no read or write outside a
// block and nothing leaked. Outputs above the library's allocation limit (set in
// library_malloc_limit.cpp) take the out-of-memory path.
#include "require.h"
#include "scale_input.h"
#include "support/temp_dir.h"
#include "tessorin.h"

namespace {

using tessorin_fuzz::require;

const std::string &bitmap_path() {
    static const tessorin_test::TempDir folder;
    static const std::string path = folder.file("bmp");
    return path;
}

void check_output(const matrix *out) {
    constexpr uint32_t kMaxPixels = 65535; // the overlay file holds each size in 16 bits
    require(out->width / 2 <= kMaxPixels && out->height <= kMaxPixels,
            "an output larger than 65535 pixels was built");
    require(out->width % 8 == 0 && out->height % 4 == 0, "an output of partial groups was built");
    // Every byte was written: reading them all lets the sanitizers check the bounds.
    volatile uint8_t sink = 0;
    for (uint32_t r = 0; r < out->height; ++r) {
        for (uint32_t c = 0; c < out->width; ++c) {
            sink = sink ^ out->row_table[r][c];
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const auto input = tessorin_fuzz::decode_scale_input(data, size);
    if (!input) {
        return 0;
    }
    tessorin_test::write_file(bitmap_path(), input->file);

    matrix untouched{};
    matrix *out = &untouched;
    const int result =
        overlay_scale(&out, bitmap_path().c_str(), 255, 0, 255, input->step_y, input->step_x);
    require(result >= 0 && result <= 2, "a result outside 0 to 2");
    if (result == 0) {
        check_output(out);
        matrix_free(out);
    } else {
        require(out == (result == 1 ? nullptr : &untouched), "the output slot after a failure");
    }
    return 0;
}
