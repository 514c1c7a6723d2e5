// The scaler's hot loops: each output pair of pixels becomes the four bytes Cb Y0 Cr Y1.
#include "render/row_render.h"

#include <cstring>

namespace tsr {

namespace {

// Output rows hold whole 8-byte groups and start 4-byte aligned.
inline void store_word(uint8_t *out, uint32_t word) noexcept {
    std::memcpy(__builtin_assume_aligned(out, 4), &word, 4);
}

// Whether an inside sample's colour is the key's. Most samples differ from the key in red,
// which settles it with one test; marked unlikely, both compilers branch past the rest of
// the test instead of computing a flag for a conditional move.
inline bool keyed(const uint8_t *bgr, uint32_t key) noexcept {
    if (bgr[2] == key >> 24) [[unlikely]] {
        return colour_word(bgr) == key;
    }
    return false;
}

// An inside sample, transparent when keyed.
inline Yuv sample(const uint8_t *bgr, uint32_t key, RowMultipliers m) noexcept {
    const Yuv v = convert(bgr, m);
    return keyed(bgr, key) ? transparent(v) : v;
}

// Whether two samples are of one colour, red compared first: most samples that change
// colour differ in red.
inline bool same_colour(const uint8_t *a, const uint8_t *b) noexcept {
    return a[2] == b[2] && a[1] == b[1] && a[0] == b[0];
}

// Whether the four samples of the group at `offset` are all of the colour of the pixel
// whose bytes are `bytes`: their bytes differ from those in the fourth byte at most, which
// one shift of all the differences drops.
inline bool group_is(const uint8_t *source, const std::size_t *offset, uint32_t bytes) noexcept {
    uint32_t differs = 0;
    for (int k = 0; k < 4; ++k) {
        differs |= pixel_bytes(source + offset[k]) ^ bytes;
    }
    return differs << 8 == 0;
}

// The pair of the samples at s0 and s1, stored at `out`. Where the step is small and the
// picture smooth, the second sample repeats the first and takes its conversion. Each half
// is stored as converted and its luma made transparent afterwards where its sample is
// keyed: the luma goes from the conversion to its store with no merge of a keyed value
// (for which GCC masks every luma byte), and each test follows a store of its own.
inline void store_samples(uint8_t *out, const uint8_t *s0, const uint8_t *s1, uint32_t key,
                          RowMultipliers m) noexcept {
    const Yuv a = convert(s0, m);
    const Yuv b = same_colour(s1, s0) ? a : convert(s1, m);
    store_half(out, 0, a, b);
    if (keyed(s0, key)) {
        make_transparent(out, 0);
    }
    store_half(out, 1, a, b);
    if (keyed(s1, key)) {
        make_transparent(out, 1);
    }
}

// Reductions: each pixel samples its own source pixel, so each is converted where it is
// packed, a group of four at a time. Flat areas and the keyed background come in runs of
// groups of one colour, converted once: each group of the run stores that colour's word.
// A group is tested for a run only when its first pair repeats a colour. The loop carries
// nothing from group to group, so that the device's compiler keeps what it needs in
// registers. The rows are marked as not overlapping here as in the caller: GCC needs both
// to keep the source bytes it read in registers across the stores.
void reduce(const uint8_t *__restrict source, const std::size_t *offset, uint32_t groups,
            uint32_t key, uint8_t *__restrict out) noexcept {
    const RowMultipliers m;
    for (const uint8_t *end = out + 8 * std::size_t{groups}; out != end;) {
        const uint8_t *p0 = source + offset[0];
        const uint8_t *p1 = source + offset[1];
        if (same_colour(p1, p0) && group_is(source, offset, pixel_bytes(p0))) {
            const uint32_t bytes = pixel_bytes(p0);
            const uint32_t word = solid_word(sample(p0, key, m));
            do {
                store_word(out, word);
                store_word(out + 4, word);
                offset += 4;
                out += 8;
            } while (out != end && group_is(source, offset, bytes));
            continue;
        }
        store_samples(out, p0, p1, key, m);
        store_samples(out + 4, source + offset[2], source + offset[3], key, m);
        offset += 4;
        out += 8;
    }
}

// pair_word(a, a) is a: most pairs of an enlargement sample one colour and skip the mixing.
inline uint32_t pair_of(uint32_t a, uint32_t b) noexcept {
    return a == b ? a : pair_word(a, b);
}

// Enlargements convert each distinct source column once per row into the word of a pair of
// two of its pixels, shared by a run of one colour; then pick pairs two at a time, half the steps.
void enlarge(const uint8_t *source, const ColumnPlan &c, uint32_t key, uint8_t *out) noexcept {
    const RowMultipliers m;
    uint32_t colour = 1; // no colour word: the first column is converted
    uint32_t word = 0;
    uint32_t *column = c.converted;
    for (const uint32_t *end = column + c.distinct; column != end; ++column, source += 3) {
        if (colour_word(source) != colour) {
            colour = colour_word(source);
            const Yuv v = convert(source, m);
            word = solid_word(colour == key ? transparent(v) : v);
        }
        *column = word;
    }
    const uint32_t *const *pick = c.pick;
    for (const uint8_t *end = out + 8 * std::size_t{c.fast_groups}; out != end;
         pick += 4, out += 8) {
        store_word(out, pair_of(*pick[0], *pick[1]));
        store_word(out + 4, pair_of(*pick[2], *pick[3]));
    }
}

// Groups `first` to the row's end, sample by sample: sample k is converted when it lies
// inside (k < inside) and is outside otherwise, with the chroma `carried` holds for its
// position. Started at tail_from with neutral chroma, this gives what a walk of the whole
// row gives: that group sets every position that a later one keeps, and in a row of fewer
// than four inside samples a position never inside stays neutral in every row.
void render_groups(const uint8_t *source, const ColumnPlan &c, uint32_t first, uint32_t inside,
                   uint32_t key, CarriedChroma &carried, uint8_t *out) noexcept {
    const RowMultipliers m;
    for (uint32_t k = 4 * first; k < 4 * c.groups; k += 2) {
        Yuv pair[2];
        for (uint32_t i = 0; i < 2; ++i) {
            Yuv &kept = carried.position[(k + i) % 4];
            if (k + i < inside) {
                kept = sample(source + c.offset[k + i], key, m);
                pair[i] = kept;
            } else {
                pair[i] = transparent(kept);
            }
        }
        store_pair(out + 2 * k, pair[0], pair[1]);
    }
}

} // namespace

// The source and output rows never overlap: told so, the compilers keep the source bytes
// they read in registers across the stores instead of reading them again.
void render_inside_row(const uint8_t *__restrict source, const ColumnPlan &c, ColourKey key,
                       uint8_t *__restrict out, CarriedChroma *carried) noexcept {
    const uint32_t key_word = key_colour_word(key);
    if (c.distinct > 0) {
        enlarge(source, c, key_word, out);
    } else {
        reduce(source, c.offset, c.fast_groups, key_word, out);
    }
    if (c.fast_groups < c.groups || carried != nullptr) {
        CarriedChroma kept;
        render_groups(source, c, c.tail_from, c.inside, key_word, kept, out);
        if (carried != nullptr) {
            *carried = kept;
        }
    }
}

void render_outside_row(CarriedChroma carried, const ColumnPlan &c, uint8_t *out) noexcept {
    render_groups(nullptr, c, 0, 0, 1, carried, out); // nothing is converted: no key
}

} // namespace tsr
