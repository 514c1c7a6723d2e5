// overlay_scale against the plain reference computation: the same size and every byte the
// same, over pictures and steps that reach each of its shortcuts (a column table shared by
// every row, copied rows, conversions shared between neighbouring pixels, runs of one colour
// stored as one word, the sample-by-sample end of each row, rows past the picture), and no
// output (result 1) for the steps that make none.
#include "reference_overlay.h"
#include "scaled_overlay.h"
#include "support/temp_dir.h"
#include "test_pictures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace render_test;
using tessorin_test::TempDir;
using tessorin_test::write_bmp;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Steps along one axis: whole and odd reductions (1920 / 720, 1920 / 721, 100 / 33 leave
// pixels past the edge), enlargements on both sides of the point where columns start to be
// shared, sums that land just below whole numbers, steps whose first sample is the only
// inside one, and steps that give no output or one too large to build.
const std::vector<float> kSteps = {1.0f,
                                   0.5f,
                                   0.25f,
                                   0.3f,
                                   0.7f,
                                   0.74f,
                                   0.75f,
                                   0.76f,
                                   1.0f / 3.0f,
                                   1.0f / 7.0f,
                                   720.0f / 1920.0f,
                                   1920.0f / 720.0f,
                                   2.25f,
                                   1920.0f / 721.0f,
                                   100.0f / 33.0f,
                                   12.0f / 5.0f,
                                   1080.0f / 1366.0f,
                                   1080.0f / 575.0f,
                                   0.99999994f,
                                   1.0000001f,
                                   1.6f,
                                   0.0625f,
                                   7.5f,
                                   1e30f,
                                   std::numeric_limits<float>::max(),
                                   kNaN,
                                   kInf,
                                   -1.0f,
                                   -0.0f,
                                   0.0f,
                                   1e-9f};

// Steps for the other axis: each step above is tried with these.
const std::vector<float> kOtherSteps = {1.0f, 0.5f, 2.25f, 1080.0f / 1366.0f};

struct Source {
    std::string name;
    Picture picture;
};

// Pictures: keyed blocks and white among changing colours, a grey-coded one whose columns
// all differ, runs of one colour broken by noise, a keyed background with short runs on it,
// and sizes from a single group up.
std::vector<Source> sources() {
    return {
        {"4 x 1", keyed_picture(4, 1, kMagenta)},
        {"8 x 3", keyed_picture(8, 3, kMagenta)},
        {"12 x 7", keyed_picture(12, 7, kMagenta)},
        {"40 x 30", keyed_picture(40, 30, kMagenta)},
        {"100 x 9 grey-coded", grey_coded_picture(100, 9)},
        {"96 x 13 runs and noise", patchy_picture(96, 13)},
        {"64 x 9 mostly key", mostly_key_picture(64, 9, kMagenta)},
    };
}

std::vector<Key> keys(const Picture &picture) {
    const Rgb corner = picture.at(0, 0);
    return {kNoKey, key_of(kMagenta), key_of(kWhite), {255, 0, 256}, key_of(corner)};
}

// The library's output against the reference's: result, size, then every byte.
testing::AssertionResult same_output(const ScaledOverlay &library,
                                     const ReferenceOverlay &expected) {
    const bool none = expected.width == 0 || expected.height == 0;
    const matrix *out = library.output();
    if (library.result() != (none ? 1 : 0) || (out == nullptr) != none) {
        return testing::AssertionFailure()
               << "result " << library.result() << (out == nullptr ? " without" : " with")
               << " an output; the reference has " << (none ? "none" : "one");
    }
    if (none) {
        return testing::AssertionSuccess();
    }
    if (out->width != 2 * expected.width || out->height != expected.height) {
        return testing::AssertionFailure()
               << out->width << " x " << out->height << " bytes, the reference "
               << 2 * expected.width << " x " << expected.height;
    }
    return same_bytes(library.bytes(), expected.bytes, out->width);
}

void expect_same(const std::string &path, const Picture &picture, Key key, float step_y,
                 float step_x) {
    SCOPED_TRACE(testing::Message() << "key " << key.r << "," << key.g << "," << key.b << ", steps "
                                    << step_y << ", " << step_x);
    const ScaledOverlay library(path, key, step_y, step_x);
    EXPECT_TRUE(same_output(library, reference_overlay(picture, key, step_y, step_x)));
}

TEST(OverlayScaleEquivalence, EveryByteAsTheReferenceGivesIt) {
    TempDir dir;
    for (const Source &s : sources()) {
        SCOPED_TRACE(s.name);
        const std::string path = dir.file("bmp");
        write_bmp(path, s.picture);
        for (const Key &key : keys(s.picture)) {
            for (float step : kSteps) {
                for (float other : kOtherSteps) {
                    expect_same(path, s.picture, key, other, step);
                    expect_same(path, s.picture, key, step, other);
                }
            }
        }
    }
}

// The device's own jobs, whole pictures: many rows to a chunk, rows read in several
// chunks, reductions by odd factors and an enlargement that copies rows.
TEST(OverlayScaleEquivalence, FullSizeJobs) {
    TempDir dir;
    const struct {
        uint32_t w, h, target_w, target_h;
    } jobs[] = {{1920, 1080, 720, 576}, {1920, 1080, 721, 480}, {720, 576, 1920, 1080}};
    for (const auto &job : jobs) {
        SCOPED_TRACE(testing::Message()
                     << job.w << " x " << job.h << " to " << job.target_w << " x " << job.target_h);
        const std::string path = dir.file("bmp");
        const Picture picture = patchy_picture(job.w, job.h);
        write_bmp(path, picture);
        const float step_y = float(job.h) / float(job.target_h);
        const float step_x = float(job.w) / float(job.target_w);
        expect_same(path, picture, key_of(kMagenta), step_y, step_x);
        expect_same(path, picture, kNoKey, step_y, step_x);
    }
}

} // namespace
