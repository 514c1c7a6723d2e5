// The scaler's hot loops: each output pair of pixels becomes the four bytes Cb Y0 Cr Y1.
#include "render/row_render.h"

#include <cstring>

namespace tsr {

namespace {

// Output rows hold whole 8-byte groups and start 4-byte aligned.
inline void store_word(uint8_t *out, uint32_t word) noexcept {
    std::memcpy(__builtin_assume_aligned(out, 4), &word, 4);
}

// Flat areas of a picture and the keyed background repeat one colour from sample to sample;
// the conversion of the last colour seen is kept and reused, and so is the word of a pair
// of two samples of it, made when a pair first needs it. It starts as black's.
class RepeatingConverter {
  public:
    explicit RepeatingConverter(uint32_t key) noexcept
        : key_(key), last_(convert(kBlack, key == 0)) {}

    bool repeats(uint32_t colour) const noexcept { return colour == colour_; }
    Yuv last() const noexcept { return last_; }

    Yuv operator()(const uint8_t *bgr, uint32_t colour) noexcept {
        if (!repeats(colour)) {
            colour_ = colour;
            last_ = convert(bgr, colour == key_);
        }
        return last_;
    }

    // The word of a pair of two samples of the last colour.
    uint32_t word() noexcept {
        if (word_colour_ != colour_) {
            word_colour_ = colour_;
            word_ = solid_word(last_);
        }
        return word_;
    }

  private:
    static constexpr uint8_t kBlack[3] = {0, 0, 0};
    uint32_t key_;
    uint32_t colour_ = 0;
    Yuv last_;
    uint32_t word_colour_ = 1; // no colour word: no word made yet
    uint32_t word_ = 0;
};

// Reductions: each pixel samples its own source pixel, so each is converted where it is
// packed. A pair whose two samples repeat the last colour stores that colour's word.
inline void reduce_pair(const uint8_t *a, const uint8_t *b, RepeatingConverter &convert_at,
                        uint8_t *out) noexcept {
    const uint32_t colour_a = colour_word(a);
    if (!convert_at.repeats(colour_a)) {
        const Yuv first = convert_at(a, colour_a);
        store_pair(out, first, convert_at(b, colour_word(b)));
        return;
    }
    const uint32_t colour_b = colour_word(b);
    if (convert_at.repeats(colour_b)) {
        store_word(out, convert_at.word());
        return;
    }
    const Yuv first = convert_at.last();
    store_pair(out, first, convert_at(b, colour_b));
}

void reduce(const uint8_t *source, const std::size_t *offset, uint32_t groups, uint32_t key,
            uint8_t *out) noexcept {
    RepeatingConverter convert_at(key);
    for (const uint8_t *end = out + 8 * std::size_t{groups}; out != end; offset += 4, out += 8) {
        reduce_pair(source + offset[0], source + offset[1], convert_at, out);
        reduce_pair(source + offset[2], source + offset[3], convert_at, out + 4);
    }
}

// Enlargements convert each distinct source column once per row, into the word of a pair
// of two of its pixels, which a run of columns of one colour shares; then a pair whose two
// pixels have one word (one column, or two of one colour) stores it, and any other pair
// mixes the two words.
void enlarge(const uint8_t *source, const ColumnPlan &c, uint32_t key, uint8_t *out) noexcept {
    uint32_t colour = 1; // no colour word: the first column is converted
    uint32_t word = 0;
    uint32_t *column = c.converted;
    for (const uint32_t *end = column + c.distinct; column != end; ++column, source += 3) {
        if (colour_word(source) != colour) {
            colour = colour_word(source);
            word = solid_word(convert(source, colour == key));
        }
        *column = word;
    }
    const uint32_t *const *pick = c.pick;
    for (const uint8_t *end = out + 8 * std::size_t{c.fast_groups}; out != end;
         pick += 2, out += 4) {
        const uint32_t a = *pick[0];
        const uint32_t b = *pick[1];
        // pair_word(a, a) is a; the test saves the mixing where a pair samples one colour,
        // as most pairs of an enlargement do.
        store_word(out, a == b ? a : pair_word(a, b));
    }
}

// Groups `first` to the row's end, sample by sample: sample k is converted when it lies
// inside (k < inside) and is outside otherwise, with the chroma `carried` holds for its
// position. Started at tail_from with neutral chroma, this gives what a walk of the whole
// row gives: that group sets every position that a later one keeps, and in a row of fewer
// than four inside samples a position never inside stays neutral in every row.
void render_groups(const uint8_t *source, const ColumnPlan &c, uint32_t first, uint32_t inside,
                   uint32_t key, CarriedChroma &carried, uint8_t *out) noexcept {
    for (uint32_t k = 4 * first; k < 4 * c.groups; k += 2) {
        Yuv pair[2];
        for (uint32_t i = 0; i < 2; ++i) {
            Yuv &kept = carried.position[(k + i) % 4];
            if (k + i < inside) {
                const uint8_t *bgr = source + c.offset[k + i];
                kept = convert(bgr, colour_word(bgr) == key);
                pair[i] = kept;
            } else {
                pair[i] = outside(kept);
            }
        }
        store_pair(out + 2 * k, pair[0], pair[1]);
    }
}

} // namespace

void render_inside_row(const uint8_t *source, const ColumnPlan &c, ColourKey key, uint8_t *out,
                       CarriedChroma *carried) noexcept {
    const uint32_t key_word = key.word();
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
