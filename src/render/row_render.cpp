// The scaler's hot loops: each output pair of pixels becomes the four bytes Cb Y0 Cr Y1.
#include "render/row_render.h"

#include <bit>
#include <cstring>

namespace tsr {

namespace {

static_assert(std::endian::native == std::endian::little,
              "a pixel read as a word holds blue in its low byte");

// The pixel at `bgr` as a word, blue in the low byte; the fourth byte belongs to the next
// pixel and is left out of every comparison.
inline uint32_t colour_at(const uint8_t *bgr) noexcept {
    uint32_t word;
    std::memcpy(&word, bgr, 4);
    return word;
}

inline bool same_colours(uint32_t a, uint32_t b) noexcept {
    return (a ^ b) << 8 == 0;
}

// Output rows hold whole 8-byte groups and start 4-byte aligned.
inline void store_word(uint8_t *out, uint32_t word) noexcept {
    std::memcpy(__builtin_assume_aligned(out, 4), &word, 4);
}

// Flat areas of a picture and the keyed background repeat one colour from sample to sample;
// the conversion of the last colour seen is kept and reused, and so is the word of a pair
// of two samples of it, made when a pair first needs it. It starts as black's.
class RepeatingConverter {
  public:
    explicit RepeatingConverter(ColourKey key) noexcept : key_(key), last_(convert(kBlack, key)) {}

    bool repeats(uint32_t colour) const noexcept { return same_colours(colour, colour_); }
    bool both_repeat(uint32_t a, uint32_t b) const noexcept {
        return same_colours((a ^ colour_) | (b ^ colour_), 0);
    }

    Yuv operator()(const uint8_t *bgr, uint32_t colour) noexcept {
        if (!repeats(colour)) {
            colour_ = colour;
            last_ = convert(bgr, key_);
            word_ready_ = false;
        }
        return last_;
    }

    uint32_t word() noexcept {
        if (!word_ready_) {
            word_ = solid_word(last_);
            word_ready_ = true;
        }
        return word_;
    }

  private:
    static constexpr uint8_t kBlack[3] = {0, 0, 0};
    ColourKey key_;
    uint32_t colour_ = 0;
    Yuv last_;
    uint32_t word_ = 0;
    bool word_ready_ = false;
};

// Reductions: each pixel samples its own source pixel, so each is converted where it is
// packed. A pair whose two samples repeat the last colour stores that colour's word.
void reduce(const uint8_t *source, const std::size_t *offset, uint32_t pairs, ColourKey key,
            uint8_t *out) noexcept {
    RepeatingConverter convert_at(key);
    for (const uint8_t *end = out + 4 * std::size_t{pairs}; out != end; offset += 2, out += 4) {
        const uint8_t *a = source + offset[0];
        const uint8_t *b = source + offset[1];
        const uint32_t colour_a = colour_at(a);
        const uint32_t colour_b = colour_at(b);
        if (convert_at.both_repeat(colour_a, colour_b)) {
            store_word(out, convert_at.word());
        } else {
            const Yuv first = convert_at(a, colour_a);
            store_pair(out, first, convert_at(b, colour_b));
        }
    }
}

// Enlargements convert each distinct source column once per row; then a pair whose two
// pixels have one word (one column, or two of one colour) stores it, and any other pair is
// packed from its two columns.
void enlarge(const uint8_t *source, const ColumnPlan &c, ColourKey key, uint8_t *out) noexcept {
    RepeatingConverter convert_at(key);
    ConvertedColumn *column = c.converted;
    for (const ConvertedColumn *end = column + c.distinct; column != end; ++column, source += 3) {
        column->yuv = convert_at(source, colour_at(source));
        column->word = convert_at.word();
    }
    const ConvertedColumn *const *pick = c.pick;
    for (const uint8_t *end = out + 8 * std::size_t{c.fast_groups}; out != end;
         pick += 2, out += 4) {
        const ConvertedColumn *a = pick[0];
        const ConvertedColumn *b = pick[1];
        if (a->word == b->word) {
            store_word(out, a->word);
        } else {
            store_pair(out, a->yuv, b->yuv);
        }
    }
}

// Groups `first` to the row's end, sample by sample: sample k is converted when it lies
// inside (k < inside) and is outside otherwise, with the chroma `carried` holds for its
// position. Started at the last group that is inside throughout, or at group 0 in a row of
// fewer than four inside samples, this gives what a walk of the whole row gives.
void render_groups(const uint8_t *source, const ColumnPlan &c, uint32_t first, uint32_t inside,
                   ColourKey key, CarriedChroma &carried, uint8_t *out) noexcept {
    for (uint32_t k = 4 * first; k < 4 * c.groups; k += 2) {
        Yuv pair[2];
        for (uint32_t i = 0; i < 2; ++i) {
            Yuv &kept = carried.position[(k + i) % 4];
            if (k + i < inside) {
                kept = convert(source + c.offset[k + i], key);
                pair[i] = kept;
            } else {
                pair[i] = outside(kept);
            }
        }
        store_pair(out + 2 * k, pair[0], pair[1]);
    }
}

} // namespace

CarriedChroma render_inside_row(const uint8_t *source, const ColumnPlan &c, ColourKey key,
                                uint8_t *out) noexcept {
    if (c.distinct > 0) {
        enlarge(source, c, key, out);
    } else {
        reduce(source, c.offset, 2 * c.fast_groups, key, out);
    }
    CarriedChroma carried;
    render_groups(source, c, c.fast_groups, c.inside, key, carried, out);
    return carried;
}

void render_outside_row(CarriedChroma carried, const ColumnPlan &c, uint8_t *out) noexcept {
    render_groups(nullptr, c, 0, 0, {}, carried, out);
}

} // namespace tsr
