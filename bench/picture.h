// The benchmarks' overlay picture. Its four quarters hold the kinds of content an overlay is
// drawn with, so that no shortcut for one kind (a run of equal pixels, the colour key) makes
// the figures look better than a real overlay would: smooth gradients (top left), flat
// areas of a few colours on a keyed background (top right), sharp one- to four-pixel edges
// (bottom left) and noise (bottom right).
#ifndef TESSORIN_BENCH_PICTURE_H
#define TESSORIN_BENCH_PICTURE_H

#include "support/bmp_file.h"

#include <cstdint>

namespace tessorin_bench {

// The colour key that the overlay's palette file names: magenta.
inline constexpr tessorin_test::Rgb kKey{255, 0, 255};

tessorin_test::Picture overlay_picture(uint32_t width, uint32_t height);

} // namespace tessorin_bench

#endif
