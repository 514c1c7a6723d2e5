// The scaler's hot loop: each output pair of pixels becomes the four bytes Cb Y0 Cr Y1.
#include "render/row_render.h"

#include <bit>
#include <cstring>

namespace tsr {

namespace {

// Luma, and the chroma sums before their division by 1024.
struct Yuv {
    uint8_t y;
    int32_t cb_sum, cr_sum;
};

template <bool kMayBeKeyed> inline Yuv convert(const uint8_t *bgr, ColourKey key) noexcept {
    const int32_t b = bgr[0];
    const int32_t g = bgr[1];
    const int32_t r = bgr[2];
    return {static_cast<uint8_t>(sample_luma<kMayBeKeyed>(r, g, b, key)), blue_chroma_sum(r, g, b),
            red_chroma_sum(r, g, b)};
}

// The chroma byte of a pair from its two sums, as overlay_pair_chroma gives it from their
// quotients f0, f1 by 1024, with one shift in place of three: with s1 = 1024 f1 + e1,
// 0 <= e1 < 1024, ((s0 rounded down to a multiple of 1024) + s1) / 2048 rounded down is
// (f0 + f1 + e1 / 1024) / 2 rounded down, and e1 / 1024 < 1 never reaches the next half.
inline uint8_t pair_chroma(int32_t s0, int32_t s1) noexcept {
    return static_cast<uint8_t>((((s0 & -1024) + s1) >> 11) + 128);
}

// The chroma byte of a pair of two samples of one colour.
inline uint8_t solid_chroma(int32_t sum) noexcept {
    return static_cast<uint8_t>((sum >> 10) + 128);
}

// The four bytes of a pair, Cb Y0 Cr Y1, stored one by one: cheaper than assembling a word.
inline void store_pair(uint8_t *out, Yuv a, Yuv b) noexcept {
    out[0] = pair_chroma(a.cb_sum, b.cb_sum);
    out[1] = a.y;
    out[2] = pair_chroma(a.cr_sum, b.cr_sum);
    out[3] = b.y;
}

// Flat areas of a picture repeat one colour from sample to sample; the conversion of the
// last colour seen is kept and reused. It starts as black's.
template <bool kMayBeKeyed> class RepeatingConverter {
  public:
    explicit RepeatingConverter(ColourKey key) noexcept
        : key_(key), last_(convert<kMayBeKeyed>(kBlack, key)) {}

    Yuv operator()(const uint8_t *bgr) noexcept {
        if (bgr[2] != r_ || bgr[1] != g_ || bgr[0] != b_) {
            b_ = bgr[0];
            g_ = bgr[1];
            r_ = bgr[2];
            last_ = convert<kMayBeKeyed>(bgr, key_);
        }
        return last_;
    }

  private:
    static constexpr uint8_t kBlack[3] = {0, 0, 0};
    ColourKey key_;
    uint8_t b_ = 0, g_ = 0, r_ = 0;
    Yuv last_;
};

// Reductions: each pixel samples its own source pixel, so each is converted where it is
// packed, a group of four at a time.
template <bool kMayBeKeyed>
void convert_groups(const uint8_t *source, const std::size_t *offset, uint32_t groups,
                    ColourKey key, uint8_t *out) noexcept {
    RepeatingConverter<kMayBeKeyed> convert_at(key);
    for (const uint8_t *end = out + 8 * std::size_t{groups}; out != end; offset += 4, out += 8) {
        store_pair(out, convert_at(source + offset[0]), convert_at(source + offset[1]));
        store_pair(out + 4, convert_at(source + offset[2]), convert_at(source + offset[3]));
    }
}

// Enlargements convert each distinct source column once per row, into the word that a
// pair of two pixels of that column has.
inline uint32_t solid_word(Yuv p) noexcept {
    const uint8_t bytes[4] = {solid_chroma(p.cb_sum), p.y, solid_chroma(p.cr_sum), p.y};
    uint32_t word;
    std::memcpy(&word, bytes, 4);
    return word;
}

// The word of a pair whose pixels have the solid words a and b. Each chroma byte is the
// mean of the two, rounded down, as in the plain packing: Cb and Cr are stored offset by
// 128 and (x + 128 + y + 128) / 2 = (x + y) / 2 + 128 exactly. A per-byte floor average
// (x & y) + ((x ^ y) >> 1) never carries between bytes.
static_assert(std::endian::native == std::endian::little,
              "the masks pick bytes of a little-endian word");

inline uint32_t mixed_word(uint32_t a, uint32_t b) noexcept {
    const uint32_t mean = (a & b) + (((a ^ b) >> 1) & 0x7F7F7F7Fu);
    return (mean & 0x00FF00FFu) | (a & 0x0000FF00u) | (b & 0xFF000000u);
}

// Then each pair is one or two table reads; pairs that sample one pixel (or two of one
// colour) are a single store.
template <bool kMayBeKeyed>
void convert_shared(const uint8_t *source, const ColumnPlan &c, ColourKey key,
                    uint8_t *out) noexcept {
    // The source columns 0 .. distinct - 1, each converted once; neighbouring columns of a
    // flat area share a colour, as in the reductions.
    RepeatingConverter<kMayBeKeyed> convert_at(key);
    uint32_t *converted = c.converted;
    for (const uint32_t *end = converted + c.distinct; converted != end; ++converted, source += 3) {
        *converted = solid_word(convert_at(source));
    }
    const uint32_t *const *pick = c.pick;
    for (const uint8_t *end = out + 8 * std::size_t{c.fast_groups}; out != end;
         pick += 2, out += 4) {
        const uint32_t a = *pick[0];
        const uint32_t b = *pick[1];
        // mixed_word(a, a) is a; the test only saves the mixing where a pair samples one
        // colour, as most pairs of an enlargement do (fewer instructions on the device).
        const uint32_t word = a == b ? a : mixed_word(a, b);
        // Output rows hold whole 8-byte groups and start 4-byte aligned.
        std::memcpy(__builtin_assume_aligned(out, 4), &word, 4);
    }
}

template <bool kMayBeKeyed>
void convert_fast(const uint8_t *source, const ColumnPlan &c, ColourKey key,
                  uint8_t *out) noexcept {
    if (c.distinct > 0) {
        convert_shared<kMayBeKeyed>(source, c, key, out);
    } else {
        convert_groups<kMayBeKeyed>(source, c.offset, c.fast_groups, key, out);
    }
}

// The plain walk over the groups from `first` to the row's end, which holds every sample
// past the right edge, with a buffer that starts neutral. The group `first` is the last one
// that is inside throughout, so it sets every entry that later groups keep; in a row of
// fewer than four inside samples it is group 0, whose entries that are never inside keep
// their neutral start in every row. So the buffer is exactly what the plain walk holds.
GroupBuffer walk_to_row_end(const uint8_t *source, const ColumnPlan &c, uint32_t first,
                            ColourKey key, matrix *out, uint32_t row) noexcept {
    GroupBuffer g;
    for (uint32_t group = first; group < c.groups; ++group) {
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

} // namespace

GroupBuffer render_inside_row(const uint8_t *source, const ColumnPlan &c, ColourKey key,
                              matrix *out, uint32_t row) noexcept {
    if (key.can_match()) {
        convert_fast<true>(source, c, key, out->row_table[row]);
    } else {
        convert_fast<false>(source, c, key, out->row_table[row]);
    }
    return walk_to_row_end(source, c, c.fast_groups, key, out, row);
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
