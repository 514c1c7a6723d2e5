#include "folder/overlay_size.h"

#include "scaled_overlay.h"
#include "support/temp_dir.h"
#include "test_pictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace render_test;
using tessorin_test::TempDir;
using tessorin_test::write_bmp;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr uint32_t kOutside = UINT32_MAX;

// Output pixel (row, pixel) samples source pixel (source_row, source_column), or lies
// outside the picture when source_row is kOutside.
struct Probe {
    uint32_t row, pixel;
    uint32_t source_row, source_column;
};

constexpr Probe outside(uint32_t row, uint32_t pixel) {
    return {row, pixel, kOutside, kOutside};
}

struct SamplingCase {
    const char *name;
    uint32_t w, h; // source size
    float step_y, step_x;
    uint32_t width, height; // output pixels and rows
    std::vector<Probe> probes;
};

// Grey-coded bitmaps, written once per size.
class Fixtures {
  public:
    const std::string &path(uint32_t w, uint32_t h) {
        auto [it, added] = paths_.try_emplace({w, h});
        if (added) {
            it->second = dir_.file(std::to_string(w) + "x" + std::to_string(h));
            write_bmp(it->second, grey_coded_picture(w, h));
        }
        return it->second;
    }

  private:
    TempDir dir_;
    std::map<std::pair<uint32_t, uint32_t>, std::string> paths_;
};

void expect_probes(const ScaledOverlay &s, const std::vector<Probe> &probes) {
    for (const Probe &p : probes) {
        const int expected =
            p.source_row == kOutside ? 255 : grey_code(p.source_row, p.source_column);
        EXPECT_EQ(s.luma(p.row, p.pixel), expected)
            << "output pixel " << p.pixel << " of row " << p.row;
    }
}

// Greys have no chroma, and the buffer starts neutral, so any other chroma byte was never
// written or was written wrongly.
void expect_neutral_chroma(const ScaledOverlay &s) {
    const std::vector<uint8_t> bytes = s.bytes();
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        ASSERT_EQ(bytes[i], 128) << "chroma byte " << i;
    }
}

// Positions are running single-precision sums of the step, truncated: k additions can land
// just below a whole number that k * step would reach, and the quotient that sizes the
// output is the single-precision one.
TEST(OutputSizeAndSampling, SizesAndSampledPixels) {
    const SamplingCase table[] = {
        {"1920 x 1080 to 720 x 480",
         1920,
         1080,
         2.25f,
         1920.0f / 720.0f,
         720,
         480,
         {{0, 0, 0, 0},
          {1, 4, 2, 10},  // a group's first pixel lies at four more additions, not at 0
          {0, 9, 0, 23},  // 23.999998
          {0, 12, 0, 31}, // 31.999996
          {479, 9, 1077, 23},
          {479, 12, 1077, 31},
          {479, 719, 1077, 1917}}},
        {"1920 wide at 1920 / 576: 576, not 580",
         1920,
         4,
         1.0f,
         1920.0f / 576.0f,
         576,
         4,
         {{0, 4, 0, 13}, {3, 575, 3, 1916}}},
        {"100 wide at 100 / 33: the last three pixels are outside",
         100,
         4,
         1.0f,
         100.0f / 33.0f,
         36,
         4,
         {{3, 4, 3, 12}, {0, 32, 0, 96}, outside(0, 33), outside(0, 34), outside(3, 35)}},
        {"1080 high at 1080 / 575: row 575 is still inside",
         4,
         1080,
         1080.0f / 575.0f,
         1.0f,
         4,
         576,
         {{1, 0, 1, 0}, {574, 3, 1078, 3}, {575, 0, 1079, 0}}},
        {"1080 high at 1080 / 1366: rows 1366 and 1367 are outside",
         4,
         1080,
         1080.0f / 1366.0f,
         1.0f,
         4,
         1368,
         {{1, 0, 0, 0}, {1365, 2, 1079, 2}, outside(1366, 0), outside(1367, 3)}},
        {"steps of 1 copy the picture, rows past it are outside",
         8,
         3,
         1.0f,
         1.0f,
         8,
         4,
         {{0, 0, 0, 0}, {1, 5, 1, 5}, {2, 7, 2, 7}, outside(3, 0), outside(3, 7)}},
        {"steps of 0.5 take every pixel twice each way",
         8,
         3,
         0.5f,
         0.5f,
         16,
         8,
         {{0, 1, 0, 0},
          {1, 0, 0, 0},
          {3, 15, 1, 7},
          {4, 9, 2, 4},
          {5, 14, 2, 7},
          outside(6, 0),
          outside(7, 15)}},
        {"huge steps: only the first sample is inside",
         8,
         3,
         1e30f,
         1e30f,
         4,
         4,
         {{0, 0, 0, 0}, outside(0, 1), outside(0, 3), outside(1, 0), outside(3, 3)}},
        {"step_x +inf: no columns", 8, 3, 1.0f, kInf, 0, 4, {}},
        {"step_y +inf: no rows", 8, 3, kInf, 1.0f, 8, 0, {}},
    };
    Fixtures fixtures;
    for (const SamplingCase &c : table) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tsr::overlay_output_size(c.w, c.step_x), c.width);
        EXPECT_EQ(tsr::overlay_output_size(c.h, c.step_y), c.height);

        const ScaledOverlay s(fixtures.path(c.w, c.h), kNoKey, c.step_y, c.step_x);
        if (c.width == 0 || c.height == 0) {
            EXPECT_EQ(s.result(), 1) << "an empty output is refused";
            EXPECT_EQ(s.output(), nullptr);
            continue;
        }
        ASSERT_EQ(s.result(), 0);
        ASSERT_EQ(s.output()->width, 2 * c.width);
        ASSERT_EQ(s.output()->height, c.height);
        expect_probes(s, c.probes);
        expect_neutral_chroma(s);
    }
}

struct SizeCase {
    uint32_t source;
    float step;
    uint32_t size;
};

// Sizes the scaler must refuse to allocate, and roundings that the table above does not
// reach, straight from the size computation.
TEST(OutputSize, RoundsUpToMultiplesOfFourAndSaturates) {
    const SizeCase table[] = {
        {8, 1.0f, 8},
        {9, 1.0f, 12},
        {8, 8.0f, 4},
        {8, 9.0f, 4},
        {40, 0.99999994f, 44}, // the quotient lies just above 40
        {40, 1.0000001f, 40},  // just below 40
        {8, std::numeric_limits<float>::max(), 4},
        {8, std::numeric_limits<float>::quiet_NaN(), 0},
        {8, 0.0f, 4294967295u},                  // +inf quotient saturates, not a multiple of 4
        {8, 1e-9f, 4294967295u},                 // 8e9 saturates
        {8, std::ldexp(1.0f, -28), 2147483648u}, // 2^31: 2 * W does not fit in 32 bits
        {8, -1.0f, 4294967288u},                 // -8 as an unsigned pattern
        {3, -1.0f, 0},                           // -3 rounds up to -0
        {8, -0.0f, 2147483648u},                 // -inf quotient
    };
    for (const SizeCase &c : table) {
        SCOPED_TRACE(testing::Message() << c.source << " / " << c.step);
        EXPECT_EQ(tsr::overlay_output_size(c.source, c.step), c.size);
    }
}

} // namespace
