// The scaler's hot loop. Each output pair of pixels becomes one 32-bit word of UYVY bytes
// (Cb, Y0, Cr, Y1 in memory, so the word is assembled for a little-endian target).
#include "render/row_render.h"

#include <bit>
#include <cstring>

namespace tsr {

static_assert(std::endian::native == std::endian::little, "pair words are stored little-endian");

namespace {

struct Yuv {
    int32_t y, cb, cr;
};

template <bool kMayBeKeyed>
inline Yuv convert(const uint8_t *bgr, ColourKey key) noexcept {
    const int32_t b = bgr[0];
    const int32_t g = bgr[1];
    const int32_t r = bgr[2];
    return {sample_luma<kMayBeKeyed>(r, g, b, key), blue_chroma(r, g, b), red_chroma(r, g, b)};
}

inline void store_pair(uint8_t *out, uint32_t word) noexcept {
    // Output rows hold a whole number of 8-byte groups and start 4-byte aligned.
    std::memcpy(__builtin_assume_aligned(out, 4), &word, 4);
}

inline uint32_t pair_word(Yuv a, Yuv b) noexcept {
    return uint32_t{overlay_pair_chroma(a.cb, b.cb)} | uint32_t(a.y) << 8 |
           uint32_t{overlay_pair_chroma(a.cr, b.cr)} << 16 | uint32_t(b.y) << 24;
}

// Reductions: each pixel of a pair samples its own source pixel.
template <bool kMayBeKeyed>
void convert_pairs(const uint8_t *source, const std::size_t *offset, uint32_t pairs,
                   ColourKey key, uint8_t *out) noexcept {
    for (uint32_t q = 0; q < pairs; ++q, offset += 2, out += 4) {
        const Yuv a = convert<kMayBeKeyed>(source + offset[0], key);
        const Yuv b = convert<kMayBeKeyed>(source + offset[1], key);
        store_pair(out, pair_word(a, b));
    }
}

// A pair whose two pixels are this one: its chroma bytes are the pixel's own chroma.
inline uint32_t solid_word(Yuv p) noexcept {
    return pair_word(p, p);
}

// The word of a pair whose pixels have the solid words a and b. Each chroma byte is the
// mean of the two, rounded down, as in the plain packing: Cb and Cr are stored offset by
// 128 and (x + 128 + y + 128) / 2 = (x + y) / 2 + 128 exactly. A per-byte floor average
// (x & y) + ((x ^ y) >> 1) never carries between bytes.
inline uint32_t mixed_word(uint32_t a, uint32_t b) noexcept {
    const uint32_t mean = (a & b) + (((a ^ b) >> 1) & 0x7F7F7F7Fu);
    return (mean & 0x00FF00FFu) | (a & 0x0000FF00u) | (b & 0xFF000000u);
}

// Enlargements: the distinct source columns are converted once, then each pair is one or
// two table reads; pairs that sample one pixel (or two of one colour) are a single store.
template <bool kMayBeKeyed>
void convert_shared(const uint8_t *source, const ColumnPlan &c, ColourKey key,
                    uint8_t *out) noexcept {
    for (uint32_t j = 0; j < c.distinct; ++j) {
        c.converted[j] = solid_word(convert<kMayBeKeyed>(source + c.distinct_offset[j], key));
    }
    const uint32_t *const *pick = c.pick;
    for (uint32_t q = 0; q < 2 * c.fast_groups; ++q, pick += 2, out += 4) {
        const uint32_t a = *pick[0];
        const uint32_t b = *pick[1];
        store_pair(out, a == b ? a : mixed_word(a, b));
    }
}

template <bool kMayBeKeyed>
void convert_fast(const uint8_t *source, const ColumnPlan &c, ColourKey key,
                  uint8_t *out) noexcept {
    if (c.distinct > 0) {
        convert_shared<kMayBeKeyed>(source, c, key, out);
    } else {
        convert_pairs<kMayBeKeyed>(source, c.offset, 2 * c.fast_groups, key, out);
    }
}

} // namespace

GroupBuffer render_inside_row(const uint8_t *source, const ColumnPlan &c, ColourKey key,
                              matrix *out, uint32_t row) noexcept {
    if (key.can_match()) {
        convert_fast<true>(source, c, key, out->row_table[row]);
    } else {
        convert_fast<false>(source, c, key, out->row_table[row]);
    }
    // The plain walk from the last fast group on. That group is inside throughout (or, in a
    // row of fewer than four inside samples, it is the first group, whose entries that are
    // never inside keep their neutral start), so the buffer is exactly what the walk holds.
    GroupBuffer g;
    for (uint32_t group = c.fast_groups; group < c.groups; ++group) {
        for (unsigned position = 0; position < 4; ++position) {
            const uint32_t k = 4 * group + position;
            if (k < c.inside) {
                const uint8_t *bgr = source + c.offset[k];
                overlay_convert_sample(g, position, bgr[2], bgr[1], bgr[0], key.r, key.g, key.b);
            } else {
                overlay_mark_outside(g, position);
            }
        }
        overlay_pack_group(g, out, row, group);
    }
    return g;
}

void render_outside_row(GroupBuffer g, matrix *out, uint32_t row) noexcept {
    for (unsigned position = 0; position < 4; ++position) {
        overlay_mark_outside(g, position);
    }
    for (uint32_t group = 0; group < out->width / 8; ++group) {
        overlay_pack_group(g, out, row, group);
    }
}

} // namespace tsr
