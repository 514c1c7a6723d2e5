// The colour model and the row renderer's carried chroma, against values worked out by hand.
#include "render/colour_model.h"
#include "render/row_render.h"

#include "test_pictures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using render_test::Key;
using render_test::kMagenta;
using render_test::kNoKey;
using render_test::kWhite;
using tsr::Yuv;
using Colour = render_test::Rgb;

constexpr Colour kBlack{0, 0, 0};
constexpr Colour kBlue{0, 0, 255};
constexpr Colour kGreen{0, 255, 0};
constexpr Colour kCyan{0, 255, 255};
constexpr Colour kRed{255, 0, 0};
constexpr Colour kYellow{255, 255, 0};
constexpr Colour kGrey{128, 128, 128};

constexpr Key kKeyMagenta = render_test::key_of(kMagenta);
constexpr Key kKeyWhite = render_test::key_of(kWhite);

using PairBytes = std::array<int, 4>;

Yuv convert(Colour c, Key key) {
    const uint8_t bgr[4] = {c.b, c.g, c.r, 0x5A}; // the fourth byte must not count
    const tsr::ColourKey k{key.r, key.g, key.b};
    const Yuv v = tsr::convert(bgr, tsr::KnownMultipliers{});
    return tsr::colour_word(bgr) == tsr::key_colour_word(k) ? tsr::transparent(v) : v;
}

PairBytes pack(Yuv a, Yuv b) {
    uint8_t out[4];
    tsr::store_pair(out, a, b);
    return {out[0], out[1], out[2], out[3]};
}

// Division by 1024 rounding toward minus infinity, written without a shift.
int32_t floor_1024(int32_t v) {
    return v >= 0 ? v / 1024 : -((-v + 1023) / 1024);
}

struct CornerColour {
    const char *name;
    Colour colour;
    int32_t luma, cb, cr;
    PairBytes pair_bytes; // Cb, Y0, Cr, Y1 of a pair of two such samples
};

TEST(ColourModel, CornerColoursGiveTheirLumaChromaAndPairBytes) {
    const CornerColour table[] = {
        {"black", kBlack, 0, 0, 0, {128, 0, 128, 0}},
        {"blue", kBlue, 29, 127, -21, {255, 29, 107, 29}},
        {"green", kGreen, 149, -85, -107, {43, 149, 21, 149}},
        {"cyan", kCyan, 178, 43, -128, {171, 178, 0, 178}},
        {"red", kRed, 76, -44, 127, {84, 76, 255, 76}},
        {"magenta", kMagenta, 105, 84, 107, {212, 105, 235, 105}},
        {"yellow", kYellow, 225, -128, 20, {0, 225, 148, 225}},
        {"white", kWhite, 254, 0, 0, {128, 254, 128, 254}},
        {"grey", kGrey, 128, 0, 0, {128, 128, 128, 128}},
    };
    for (const CornerColour &c : table) {
        SCOPED_TRACE(c.name);
        const Yuv p = convert(c.colour, kNoKey);
        EXPECT_EQ(p.y, c.luma);
        EXPECT_EQ(floor_1024(p.cb_sum), c.cb);
        EXPECT_EQ(floor_1024(p.cr_sum), c.cr);
        EXPECT_EQ(pack(p, p), c.pair_bytes);
        uint32_t word = tsr::solid_word(p);
        uint8_t stored[4];
        std::memcpy(stored, &word, 4);
        EXPECT_EQ((PairBytes{stored[0], stored[1], stored[2], stored[3]}), c.pair_bytes);
    }
}

struct PairCase {
    const char *name;
    Key key;
    Colour a, b;
    PairBytes bytes;
};

// Chroma sums whose mean rounds down, keyed samples keeping their colour's chroma.
TEST(ColourModel, PairsShareTheirRoundedDownMeanChroma) {
    const PairCase table[] = {
        {"the Cr sum 127 halves to 63", kKeyMagenta, kRed, kWhite, {106, 76, 191, 254}},
        {"a keyed sample gives its pair its chroma",
         kKeyMagenta,
         kBlack,
         kMagenta,
         {170, 0, 181, 255}},
        {"the Cb sum -129 halves to -65", kNoKey, kRed, kGreen, {63, 76, 138, 149}},
        {"no key: magenta is a colour", kNoKey, kGrey, kMagenta, {170, 128, 181, 105}},
        {"sums of -1 halve to -1, not 0", kNoKey, kBlue, kYellow, {127, 29, 127, 225}},
        {"key white: white is transparent", kKeyWhite, kWhite, kBlack, {128, 255, 128, 0}},
        {"two keyed samples", kKeyMagenta, kMagenta, kMagenta, {212, 255, 235, 255}},
    };
    for (const PairCase &c : table) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pack(convert(c.a, c.key), convert(c.b, c.key)), c.bytes);
    }
}

// Each component is compared as a whole 32-bit value: one whose low byte matches, but
// not the whole value, keeps magenta an ordinary colour.
TEST(ColourModel, KeyMatchesOnlyWhenAllThreeWholeComponentsMatch) {
    const struct {
        Key key;
        int32_t luma;
    } table[] = {
        {{255, 0, 255}, 255},     {{255, 0, 256}, 105},   {{0x1FF, 0, 255}, 105},
        {{255, 0x100, 255}, 105}, {{255, 0, 0x1FF}, 105}, {{255, 1, 255}, 105},
    };
    for (const auto &c : table) {
        SCOPED_TRACE(testing::Message() << "key " << c.key.r << ", " << c.key.g << ", " << c.key.b);
        const Yuv p = convert(kMagenta, c.key);
        EXPECT_EQ(p.y, c.luma);
        EXPECT_EQ(floor_1024(p.cb_sum), 84);
        EXPECT_EQ(floor_1024(p.cr_sum), 107);
    }
}

// Luma 255 is reserved for transparency: every grey keeps its value except white.
TEST(ColourModel, GreyGivesItsValueAsLumaAndNeutralChroma) {
    for (int v = 0; v <= 255; ++v) {
        SCOPED_TRACE(v);
        const Yuv p = convert({uint8_t(v), uint8_t(v), uint8_t(v)}, kNoKey);
        const int y = v == 255 ? 254 : v;
        EXPECT_EQ(pack(p, p), (PairBytes{128, y, 128, y}));
    }
}

// The conversion computes its sums over differences from green; for every colour they
// must give what the weighted sums give, each divided by 1024 rounding down, and luma 255
// is reserved for transparency.
TEST(ColourModel, EveryColourGivesTheWeightedSums) {
    int wrong = 0;
    for (int32_t r = 0; r < 256; ++r) {
        for (int32_t g = 0; g < 256; ++g) {
            for (int32_t b = 0; b < 256; ++b) {
                const Yuv p = convert({uint8_t(r), uint8_t(g), uint8_t(b)}, kNoKey);
                const int32_t y = floor_1024(306 * r + 601 * g + 117 * b);
                wrong += floor_1024(p.cb_sum) != floor_1024(512 * b - 173 * r - 339 * g);
                wrong += floor_1024(p.cr_sum) != floor_1024(512 * r - 429 * g - 82 * b);
                wrong += p.y != (y == 255 ? 254 : y);
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

// A row of red, white, black, magenta, green, blue and two samples past the right edge,
// key magenta: the outside samples take the chroma their positions last had, and a row past
// the picture repeats the chroma the row leaves, with luma 255 throughout.
TEST(RowRender, OutsideSamplesCarryTheChromaOfTheirPositions) {
    const Colour row[] = {kRed, kWhite, kBlack, kMagenta, kGreen, kBlue};
    std::vector<uint8_t> source;
    std::vector<std::size_t> offset;
    for (const Colour &c : row) {
        offset.push_back(source.size());
        source.insert(source.end(), {c.b, c.g, c.r});
    }
    source.push_back(0); // read as part of the last pixel's word
    tsr::ColumnPlan columns;
    columns.groups = 2;
    columns.inside = 6;
    columns.offset = offset.data();

    std::array<uint8_t, 16> out{};
    tsr::CarriedChroma carried;
    tsr::render_inside_row(source.data(), columns, {255, 0, 255}, out.data(), &carried);
    EXPECT_EQ(out, (std::array<uint8_t, 16>{106, 76, 191, 254, 170, 0, 181, 255, //
                                            149, 149, 64, 29, 170, 255, 181, 255}));
    tsr::render_outside_row(carried, columns, out.data());
    EXPECT_EQ(out, (std::array<uint8_t, 16>{149, 255, 64, 255, 170, 255, 181, 255, //
                                            149, 255, 64, 255, 170, 255, 181, 255}));
}

// A row of a single inside sample: the positions that are never inside keep the neutral
// chroma they start with.
TEST(RowRender, PositionsNeverInsideStayNeutral) {
    const uint8_t source[4] = {0, 0, 255, 0}; // red
    const std::size_t offset[1] = {0};
    tsr::ColumnPlan columns;
    columns.groups = 1;
    columns.inside = 1;
    columns.offset = offset;
    std::array<uint8_t, 8> out{};
    tsr::render_inside_row(source, columns, {256, 256, 256}, out.data(), nullptr);
    // Cb (-44 + 0) / 2 = -22, Cr (127 + 0) / 2 = 63.
    EXPECT_EQ(out, (std::array<uint8_t, 8>{106, 76, 191, 255, 128, 255, 128, 255}));
}

} // namespace
