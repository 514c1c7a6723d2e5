// The one colour model of the scaler: how a sample becomes luma and chroma, and how the
// chroma of a pair of samples becomes the byte they share. Every path of the row renderer
// (reductions, enlargements, the row's tail, rows past the picture) goes through these.
//
// Integer fixed point with weights scaled by 1024 (full-range BT.601, the blue weight of
// Cr 82 so that every grey keeps Cr 0) and arithmetic right shifts, which C++20 defines as
// rounding toward minus infinity. Luma 255 is reserved for transparency.
#ifndef TESSORIN_RENDER_COLOUR_MODEL_H
#define TESSORIN_RENDER_COLOUR_MODEL_H

#include "folder/overlay_folder.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace tsr {

// The weights, as Cb = (512 B - 173 R - 339 G) / 1024, Cr = (512 R - 429 G - 82 B) / 1024
// and Y = (306 R + 601 G + 117 B) / 1024, each rounded down.
namespace weight {
constexpr int32_t kCbB = 512, kCbR = 173, kCbG = 339;
constexpr int32_t kCrR = 512, kCrG = 429, kCrB = 82;
constexpr int32_t kYR = 306, kYG = 601, kYB = 117;
} // namespace weight

// The sums are taken over the differences from green, which is exact because the Cb weights
// add up to 0, the Cr weights to 1 and the luma weights to 1024.
static_assert(weight::kCbB - weight::kCbR - weight::kCbG == 0);
static_assert(weight::kCrR - weight::kCrG - weight::kCrB == 1);
static_assert(weight::kYR + weight::kYG + weight::kYB == 1024);

static_assert(std::endian::native == std::endian::little,
              "a pixel read as a word holds blue in its low byte");

// A pixel's bytes from `bgr` on as one word: its blue, green and red bytes in bits 0 to 23
// and a fourth byte above them, which belongs to the next pixel (or to a spare byte after
// the row). Copied into a packed record, the four bytes are one unaligned word load for
// GCC and clang alike: clang does not merge four byte loads into one, and GCC copies a
// plain uint32_t through the stack.
inline uint32_t pixel_bytes(const uint8_t *bgr) noexcept {
    struct [[gnu::packed]] Unaligned {
        uint32_t word;
    } read;
    std::memcpy(&read, bgr, 4);
    return read.word;
}

// A pixel's colour as one word, for comparisons: its blue, green and red bytes in bits 8 to
// 31, the fourth byte shifted out.
inline uint32_t colour_word(const uint8_t *bgr) noexcept {
    return pixel_bytes(bgr) << 8;
}

// A colour key as a word to compare colour words with. Each component is compared as a
// whole 32-bit value with its byte, so a component above 255 (kNoKey) matches nothing and
// such a key makes nothing transparent: its word is then 1, which no colour word is.
inline uint32_t key_colour_word(ColourKey key) noexcept {
    return key.r <= 255 && key.g <= 255 && key.b <= 255 ? key.r << 24 | key.g << 16 | key.b << 8
                                                        : 1;
}

// A sample's luma and its chroma sums before their division by 1024.
struct Yuv {
    int32_t y, cb_sum, cr_sum;
};

// The weights that convert multiplies by (the others are powers of two), as constants of
// the type itself: GCC keeps them in registers by itself, and its code stays as good only
// when it sees them as constants from the start.
struct KnownMultipliers {
    static constexpr int32_t y_r = weight::kYR, y_b = weight::kYB;
    static constexpr int32_t cb_r = weight::kCbR, cr_b = weight::kCrB;
};

// The same weights as values that the optimizer cannot see, for the hot loops to make once
// per row: clang expands a multiply by a known constant into a longer chain of shifts and
// adds, where a multiply by a register is one instruction.
struct HiddenMultipliers {
    int32_t y_r = weight::kYR, y_b = weight::kYB, cb_r = weight::kCbR, cr_b = weight::kCrB;

    HiddenMultipliers() noexcept { __asm__("" : "+r"(y_r), "+r"(y_b), "+r"(cb_r), "+r"(cr_b)); }
};

// What the row renderer multiplies by.
#ifdef __clang__
using RowMultipliers = HiddenMultipliers;
#else
using RowMultipliers = KnownMultipliers;
#endif

// An inside sample from its blue, green and red bytes, with the weights `m` (either kind of
// multipliers above), as it shows when it is not keyed. Only pure white computes luma 255; it
// becomes 254 so that it does not read as transparent. Luma is never negative: compared as
// unsigned, the result is known to be a byte, which spares clang a mask.
template <typename Multipliers> inline Yuv convert(const uint8_t *bgr, Multipliers m) noexcept {
    using namespace weight;
    const int32_t b = bgr[0];
    const int32_t g = bgr[1];
    const int32_t r = bgr[2];
    const int32_t y = ((m.y_r * (r - g) + m.y_b * (b - g)) >> 10) + g;
    constexpr auto kVisible = static_cast<uint32_t>(kTransparentLuma);
    return {static_cast<uint32_t>(y) < kVisible ? y : kTransparentLuma - 1,
            kCbB * (b - g) - m.cb_r * (r - g), kCrR * (r - g) - m.cr_b * (b - g) + g};
}

// A transparent sample with the chroma of `v`: a keyed sample keeps its colour's chroma,
// which it still gives its pair, and a sample outside the picture the chroma its position
// last had.
inline Yuv transparent(Yuv v) noexcept {
    return {kTransparentLuma, v.cb_sum, v.cr_sum};
}

// The chroma byte of a pair: the mean of the two samples' chroma (each sum divided by 1024
// rounding down), rounded down, offset by 128. With s1 = 1024 f1 + e1, 0 <= e1 < 1024,
// ((s0 rounded down to a multiple of 1024) + s1) / 2048 rounded down is
// (f0 + f1 + e1 / 1024) / 2 rounded down, and e1 / 1024 < 1 never reaches the next half:
// one shift in place of three.
constexpr uint8_t pair_chroma(int32_t s0, int32_t s1) noexcept {
    return static_cast<uint8_t>((((s0 & -1024) + s1) >> 11) + 128);
}

// pair_chroma(s, s): s rounded down to a multiple of 1024, plus s, is 2048 (s >> 10) plus
// less than 1024. The compiler does not see it, and this form saves two instructions a byte.
constexpr uint8_t solid_chroma(int32_t s) noexcept {
    return static_cast<uint8_t>((s >> 10) + 128);
}

// The word of a pair (Cb Y0 Cr Y1, Cb in the low byte) from the words of two pairs of one
// colour each, which hold their chroma bytes f + 128: the same chroma bytes as
// pair_chroma's, since (f0 + 128 + f1 + 128) / 2 = (f0 + f1) / 2 + 128 exactly. The chroma
// bytes are added in 16-bit lanes, whose sums of at most 510 never carry into the next.
constexpr uint32_t pair_word(uint32_t a, uint32_t b) noexcept {
    const uint32_t mean = ((a & 0x00FF00FFu) + (b & 0x00FF00FFu)) >> 1;
    return (mean & 0x00FF00FFu) | (a & 0x0000FF00u) | (b & 0xFF000000u);
}

namespace check {
constexpr int32_t floor_half(int32_t v) {
    return v >= 0 ? v / 2 : -((1 - v) / 2);
}
// Every pair of chroma values f0, f1 (f0 from `from` to `from + 31`: a compiler evaluates a
// constant expression in a bounded number of steps), their sums with the smallest and the
// largest remainder, and their words with both chroma bytes, other luma bytes; where f0 is
// f1, the short form of a pair of one colour too.
constexpr bool every_form_gives_the_rounded_mean(int32_t from) {
    for (int32_t f0 = from; f0 < from + 32; ++f0) {
        for (int32_t f1 = -128; f1 < 128; ++f1) {
            const auto expected = static_cast<uint32_t>(floor_half(f0 + f1) + 128);
            for (int32_t e = 0; e < 1024; e += 1023) {
                const int32_t s0 = 1024 * f0 + e;
                if (pair_chroma(s0, 1024 * f1 + (1023 - e)) != expected ||
                    (f1 == f0 && solid_chroma(s0) != pair_chroma(s0, s0))) {
                    return false;
                }
            }
            const auto a = static_cast<uint32_t>(f0 + 128) * 0x00010001u + 0x1100EE00u;
            const auto b = static_cast<uint32_t>(f1 + 128) * 0x00010001u + 0xEE001100u;
            if (pair_word(a, b) != (expected * 0x00010001u | 0xEE00EE00u)) {
                return false;
            }
        }
    }
    return true;
}
static_assert(every_form_gives_the_rounded_mean(-128) && every_form_gives_the_rounded_mean(-96));
static_assert(every_form_gives_the_rounded_mean(-64) && every_form_gives_the_rounded_mean(-32));
static_assert(every_form_gives_the_rounded_mean(0) && every_form_gives_the_rounded_mean(32));
static_assert(every_form_gives_the_rounded_mean(64) && every_form_gives_the_rounded_mean(96));
} // namespace check

// The four bytes of a pair of samples a and b, Cb Y0 Cr Y1, stored one by one: cheaper than
// assembling a word. Half 0 is Cb and a's luma, half 1 Cr and b's luma.
inline void store_half(uint8_t *out, int half, Yuv a, Yuv b) noexcept {
    out[2 * half] = half == 0 ? pair_chroma(a.cb_sum, b.cb_sum) : pair_chroma(a.cr_sum, b.cr_sum);
    out[2 * half + 1] = static_cast<uint8_t>(half == 0 ? a.y : b.y);
}

// Makes the luma of a stored half transparent; its chroma stays.
inline void make_transparent(uint8_t *out, int half) noexcept {
    out[2 * half + 1] = kTransparentLuma;
}

inline void store_pair(uint8_t *out, Yuv a, Yuv b) noexcept {
    store_half(out, 0, a, b);
    store_half(out, 1, a, b);
}

// The four bytes of a pair of two samples of one colour, as store_pair writes them, in one
// word that can be stored again at once.
inline uint32_t solid_word(Yuv p) noexcept {
    const auto y = static_cast<uint8_t>(p.y);
    const uint8_t bytes[4] = {solid_chroma(p.cb_sum), y, solid_chroma(p.cr_sum), y};
    uint32_t word;
    std::memcpy(&word, bytes, 4);
    return word;
}

} // namespace tsr

#endif
