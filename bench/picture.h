// The benchmarks' pictures: two made from integer formulas alone, so that every target gets
// the same bytes, and the real photographs of a photo folder (scripts/photos.sh), which the
// benchmarks read where they are given one.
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

#include "jobs.h"
#include "support/bmp_file.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tessorin_bench {

// The colour key that the overlay's palette file names: magenta.
inline constexpr tessorin_test::Rgb kKey{255, 0, 255};

tessorin_test::Picture photo_like_picture(uint32_t width, uint32_t height);
tessorin_test::Picture overlay_like_picture(uint32_t width, uint32_t height);

struct PictureKind {
    std::string name;
    // Null for a photo, whose bitmaps are the photo folder's.
    tessorin_test::Picture (*make)(uint32_t width, uint32_t height) = nullptr;
};

// The made pictures, then the photos that the photo folder's photos.txt names, one a line;
// no photos when `photo_folder` is empty.
std::vector<PictureKind> bench_pictures(const std::string &photo_folder);

// Writes the picture's bitmap of the size `size` as `path`: made, or copied from the photo
// folder's bitmap_path(photo_folder, size, name). False when the copy fails.
bool write_picture(const PictureKind &picture, Size size, const std::string &photo_folder,
                   const std::string &path);

} // namespace tessorin_bench

#endif
