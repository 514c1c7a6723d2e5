/*
 * Scales one bitmap file with a table of keys and steps and compares each result with
 * reference_overlay. The picture is written to a temporary folder once; each case then computes
 * the expected bytes from the picture in memory and the actual ones from the file, and checks
 * result, size and bytes in that order.
 */
#include "reference_overlay.h"
#include "scaled_overlay.h"
#include "support/temp_dir.h"
#include "test_pictures.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace render_test;
using tessorin_test::TempDir;
using tessorin_test::write_bmp;

struct StepCase {
    const char *name;
    Key key;
    float step_y, step_x;
};

// The whole output, every byte, against the plain reference: sampling, keying, outside
// samples past the right edge and past the bottom, and carried-over chroma all show.
TEST(OverlayScale, WholePictureMatchesAPlainComputation) {
    const StepCase table[] = {
        {"steps of 1: rows past the picture", key_of(kMagenta), 1.0f, 1.0f},
        {"whole-number reduction", key_of(kMagenta), 2.0f, 3.0f},
        {"reduction by non-terminating quotients", key_of(kMagenta), 7.0f / 3.0f, 12.0f / 5.0f},
        {"enlargement by halves and quarters", key_of(kMagenta), 0.5f, 0.25f},
        {"enlargement by non-integer steps", key_of(kMagenta), 0.3f, 0.7f},
        {"enlarged one way, reduced the other", key_of(kMagenta), 1.6f, 0.45f},
        {"no key: the key colour is an ordinary colour", kNoKey, 0.7f, 1.3f},
        {"key white", key_of(kWhite), 0.7f, 1.3f},
    };
    TempDir dir;
    // The magenta block covers rows 2 to 3 and columns 3 to 5; row 6 is white at columns 0, 3, 6
    // and 9, which the white key matches.
    const Picture picture = keyed_picture(12, 7, kMagenta);
    write_bmp(dir.file("bmp"), picture);
    for (const StepCase &c : table) {
        SCOPED_TRACE(c.name);
        const ReferenceOverlay expected = reference_overlay(picture, c.key, c.step_y, c.step_x);
        const ScaledOverlay s(dir.file("bmp"), c.key, c.step_y, c.step_x);
        ASSERT_EQ(s.result(), 0);
        // The library's width counts bytes, two to a pixel. Sizes are settled first because
        // same_bytes walks only the library's length.
        ASSERT_EQ(s.output()->width, 2 * expected.width);
        ASSERT_EQ(s.output()->height, expected.height);
        EXPECT_TRUE(same_bytes(s.bytes(), expected.bytes, 2 * expected.width));
    }
}

} // namespace
