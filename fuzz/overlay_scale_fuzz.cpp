// Feeds arbitrary bitmap files and scale steps to overlay_scale: every input must end in a
// result code, with no read or write outside a block and nothing leaked.
//
// Input: 4 bytes step_y, 4 bytes step_x (IEEE single, little-endian), then the file's bytes.
#include "tessorin.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

uint32_t le32(const uint8_t *p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

float read_step(const uint8_t *p) {
    const uint32_t bits = le32(p);
    float step;
    std::memcpy(&step, &bits, sizeof step);
    // Negative (-0 included) and tiny steps only make outputs of gigabytes, which measure
    // the allocator; their refusals are covered by the unit tests. +0, NaN and the
    // infinities stay.
    if (std::isfinite(step) && (step != 0.0f || std::signbit(step))) {
        step = std::fmax(std::fabs(step), 1.0f / 16);
    }
    return step;
}

// Headers that claim blocks of gigabytes only measure the allocator (and the sanitizer's
// shadow memory); the reader's size checks are covered by the unit tests.
bool claims_huge_block(const uint8_t *file, size_t size) {
    return size >= 26 && uint64_t{le32(file + 18)} * le32(file + 22) * 3 > (uint64_t{1} << 16);
}

const std::string &bitmap_path() {
    static const std::string path = "/tmp/tessorin-fuzz-" + std::to_string(getpid()) + ".bmp";
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 8 || claims_huge_block(data + 8, size - 8)) {
        return 0;
    }
    const float step_y = read_step(data);
    const float step_x = read_step(data + 4);
    std::FILE *file = std::fopen(bitmap_path().c_str(), "wb");
    if (file == nullptr) {
        return 0;
    }
    std::fwrite(data + 8, 1, size - 8, file);
    std::fclose(file);

    matrix *out = nullptr;
    if (overlay_scale(&out, bitmap_path().c_str(), 255, 0, 255, step_y, step_x) == 0) {
        // Every byte was written: reading them all lets the sanitizers check the bounds.
        volatile uint8_t sink = 0;
        for (uint32_t r = 0; r < out->height; ++r) {
            for (uint32_t c = 0; c < out->width; ++c) {
                sink = sink ^ out->row_table[r][c];
            }
        }
    }
    matrix_free(out);
    return 0;
}
