// The benchmarks' pictures, both computed from integer formulas alone, so that every target
// gets the same bytes.
//
// The photo-like picture: its four quarters hold the kinds of content a picture can be
// drawn with, so that no shortcut for one kind (a run of equal pixels, the colour key) makes
// the figures look better than they are: smooth gradients (top left), flat areas of a few
// colours on a keyed background (top right), sharp one- to four-pixel edges (bottom left)
// and noise (bottom right).
//
// The overlay-like picture: what an overlay mostly is, the colour key over 84% of it, with
// flat panels whose edges are anti-aliased into the key and a band of text.
#ifndef TESSORIN_BENCH_PICTURE_H
#define TESSORIN_BENCH_PICTURE_H

#include "support/bmp_file.h"

#include <cstdint>

namespace tessorin_bench {

// The colour key that the overlay's palette file names: magenta.
inline constexpr tessorin_test::Rgb kKey{255, 0, 255};

tessorin_test::Picture photo_like_picture(uint32_t width, uint32_t height);
tessorin_test::Picture overlay_like_picture(uint32_t width, uint32_t height);

struct PictureKind {
    const char *name;
    tessorin_test::Picture (*make)(uint32_t width, uint32_t height);
};

inline constexpr PictureKind kPictures[] = {{"photo", photo_like_picture},
                                            {"overlay", overlay_like_picture}};

} // namespace tessorin_bench

#endif
