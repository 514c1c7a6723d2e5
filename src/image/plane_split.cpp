#include "tessorin.h"

#include "folder/bitmap_fields.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>

extern "C" int bitmap_get_matrices(const bitmap *b, matrix **red, matrix **green,
                                   matrix **blue) noexcept {
    const uint32_t width = tsr::header_width(b->header);
    const uint32_t height = tsr::header_height(b->header);
    std::size_t block_bytes = 0;
    // A record built by other means than the reader may describe a block that size_t cannot
    // address; the planes would then not match it.
    if (!tsr::bitmap_block_size(width, height, SIZE_MAX, &block_bytes) ||
        matrix_alloc(red, height, width) != 0 || matrix_alloc(green, height, width) != 0 ||
        matrix_alloc(blue, height, width) != 0) {
        for (matrix **slot : {red, green, blue}) {
            matrix_free(*slot);
            *slot = nullptr;
        }
        return 1;
    }

    // The file stores rows bottom-up with pixels as blue, green, red: walking the block
    // backwards from its last byte meets the top row first, right to left, red first.
    const uint8_t *read = b->pixels + block_bytes;
    for (uint32_t r = 0; r < height; ++r) {
        uint8_t *red_row = (*red)->row_table[r];
        uint8_t *green_row = (*green)->row_table[r];
        uint8_t *blue_row = (*blue)->row_table[r];
        for (uint32_t c = width; c-- > 0;) {
            read -= 3;
            blue_row[c] = read[0];
            green_row[c] = read[1];
            red_row[c] = read[2];
        }
    }
    return 0;
}
