// Colour conversion and UYVY packing of one group of four output pixels.
//
// Integer fixed point with weights scaled by 1024 (full-range BT.601, the blue weight of
// Cr 82 so that every grey keeps Cr 0) and arithmetic right shifts, which C++20 defines as
// rounding toward minus infinity. Luma 255 is reserved for transparency: keyed samples
// and samples outside the picture. The per-sample steps serve the end of each row, where
// samples past the right edge keep their position's chroma (row_render.cpp); the fast
// paths share the formulas. None of this is part of the library's interface.
#ifndef TESSORIN_RENDER_PIXEL_PACK_H
#define TESSORIN_RENDER_PIXEL_PACK_H

#include "tessorin.h"

#include <cstddef>
#include <cstdint>

namespace tsr {

constexpr int32_t kTransparentLuma = 255;

// A component above 255 matches no byte, so such a key makes nothing transparent.
struct ColourKey {
    uint32_t r;
    uint32_t g;
    uint32_t b;

    bool can_match() const noexcept { return r <= 255 && g <= 255 && b <= 255; }
    bool matches(uint32_t red, uint32_t green, uint32_t blue) const noexcept {
        return red == r && green == g && blue == b;
    }
};

// The sums are taken over the differences from green, which makes them cheaper and leaves
// them exactly equal: the Cb weights add up to 0, the Cr weights to 1 and the luma weights to
// 1024, so 512 b - 173 r - 339 g = 512 (b - g) - 173 (r - g), 512 r - 429 g - 82 b =
// 512 (r - g) - 82 (b - g) + g and (306 r + 601 g + 117 b) >> 10 =
// ((306 (r - g) + 117 (b - g)) >> 10) + g, the shift being a floor division by 1024.
inline int32_t blue_chroma_sum(int32_t r, int32_t g, int32_t b) noexcept {
    return 512 * (b - g) - 173 * (r - g);
}

inline int32_t red_chroma_sum(int32_t r, int32_t g, int32_t b) noexcept {
    return 512 * (r - g) - 82 * (b - g) + g;
}

inline int32_t blue_chroma(int32_t r, int32_t g, int32_t b) noexcept {
    return blue_chroma_sum(r, g, b) >> 10;
}

inline int32_t red_chroma(int32_t r, int32_t g, int32_t b) noexcept {
    return red_chroma_sum(r, g, b) >> 10;
}

// The luma byte of an inside sample. Only pure white computes 255; it must not read as
// transparent, so it becomes 254 unless it is the key. kMayBeKeyed false skips a key test
// that cannot match.
template <bool kMayBeKeyed = true>
inline int32_t sample_luma(int32_t r, int32_t g, int32_t b, ColourKey key) noexcept {
    if (kMayBeKeyed && key.matches(uint32_t(r), uint32_t(g), uint32_t(b))) {
        return kTransparentLuma;
    }
    const int32_t y = ((306 * (r - g) + 117 * (b - g)) >> 10) + g;
    return y < kTransparentLuma ? y : kTransparentLuma - 1; // a compare and a move, no branch
}

// Luma and chroma of the four sample positions of a group. Chroma is written only by
// inside samples and is never cleared, so an outside sample's pair keeps the chroma that
// its position last had; it starts neutral (0, stored as 128).
struct GroupBuffer {
    int32_t luma[4] = {0, 0, 0, 0};
    int32_t cb[4] = {0, 0, 0, 0};
    int32_t cr[4] = {0, 0, 0, 0};
};

inline void overlay_convert_sample(GroupBuffer &g, unsigned position, uint8_t r, uint8_t gr,
                                   uint8_t b, uint32_t key_r, uint32_t key_g,
                                   uint32_t key_b) noexcept {
    // Chroma first: a keyed sample still gives its pair the key colour's chroma.
    g.cb[position] = blue_chroma(r, gr, b);
    g.cr[position] = red_chroma(r, gr, b);
    g.luma[position] = sample_luma(r, gr, b, {key_r, key_g, key_b});
}

inline void overlay_mark_outside(GroupBuffer &g, unsigned position) noexcept {
    g.luma[position] = kTransparentLuma;
}

// Mean chroma of a pair, rounded toward minus infinity, offset to 0..255.
inline uint8_t overlay_pair_chroma(int32_t a, int32_t b) noexcept {
    return static_cast<uint8_t>(((a + b) >> 1) + 128);
}

inline void overlay_pack_group(const GroupBuffer &g, matrix *out, uint32_t row,
                               uint32_t group) noexcept {
    uint8_t *p = out->row_table[row] + static_cast<std::size_t>(group) * 8;
    p[0] = overlay_pair_chroma(g.cb[0], g.cb[1]);
    p[1] = static_cast<uint8_t>(g.luma[0]);
    p[2] = overlay_pair_chroma(g.cr[0], g.cr[1]);
    p[3] = static_cast<uint8_t>(g.luma[1]);
    p[4] = overlay_pair_chroma(g.cb[2], g.cb[3]);
    p[5] = static_cast<uint8_t>(g.luma[2]);
    p[6] = overlay_pair_chroma(g.cr[2], g.cr[3]);
    p[7] = static_cast<uint8_t>(g.luma[3]);
}

} // namespace tsr

#endif
