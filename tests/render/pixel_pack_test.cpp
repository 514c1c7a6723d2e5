#include "render/pixel_pack.h"

#include "test_pictures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using render_test::Key;
using render_test::kMagenta;
using render_test::kNoKey;
using render_test::kWhite;
using tsr::GroupBuffer;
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

using GroupBytes = std::array<int, 8>;

// Packs into group 1 of row 1 of a 2-row, 2-group matrix whose other bytes hold a marker,
// so that a wrong row or group offset, or a stray write, shows.
class PackTarget {
  public:
    PackTarget() {
        bytes_.fill(kMarker);
        rows_[0] = bytes_.data();
        rows_[1] = bytes_.data() + 16;
        m_ = matrix{16, 2, rows_};
    }

    GroupBytes pack(const GroupBuffer &g) {
        tsr::overlay_pack_group(g, &m_, 1, 1);
        for (std::size_t i = 0; i < 24; ++i) {
            EXPECT_EQ(bytes_[i], kMarker) << "byte " << i << " outside the group was written";
        }
        GroupBytes out;
        for (std::size_t i = 0; i < 8; ++i) {
            out[i] = bytes_[24 + i];
        }
        return out;
    }

  private:
    static constexpr uint8_t kMarker = 0xA5;
    std::array<uint8_t, 32> bytes_;
    uint8_t *rows_[2];
    matrix m_;
};

void convert(GroupBuffer &g, unsigned position, Colour c, Key key) {
    tsr::overlay_convert_sample(g, position, c.r, c.g, c.b, key.r, key.g, key.b);
}

struct CornerColour {
    const char *name;
    Colour colour;
    int32_t luma, cb, cr;
    std::array<int, 4> pair_bytes; // Cb, Y0, Cr, Y1 of a pair of two such samples
};

TEST(PixelConversion, CornerColoursGiveTheirLumaChromaAndPairBytes) {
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
        GroupBuffer g;
        for (unsigned position = 0; position < 4; ++position) {
            convert(g, position, c.colour, kNoKey);
        }
        EXPECT_EQ(g.luma[0], c.luma);
        EXPECT_EQ(g.cb[0], c.cb);
        EXPECT_EQ(g.cr[0], c.cr);
        const GroupBytes bytes = PackTarget().pack(g);
        const std::array<int, 4> pair{bytes[0], bytes[1], bytes[2], bytes[3]};
        EXPECT_EQ(pair, c.pair_bytes);
        const std::array<int, 4> second_pair{bytes[4], bytes[5], bytes[6], bytes[7]};
        EXPECT_EQ(second_pair, c.pair_bytes);
    }
}

// One sample of a group: a colour, or a sample outside the picture.
struct Sample {
    bool outside;
    Colour colour;
};

constexpr Sample kOut{true, {}};
constexpr Sample in(Colour c) {
    return {false, c};
}

struct GroupRun {
    const char *name;
    Key key;
    std::vector<std::array<Sample, 4>> groups; // converted and packed in turn, one buffer
    std::vector<GroupBytes> bytes;             // expected bytes of each group
};

// Groups converted one after the other through one buffer, as the walk drives them: the
// chroma of outside samples comes from the last inside sample at the same position.
TEST(PixelPacking, GroupsInTurnGiveTheirBytes) {
    const GroupRun table[] = {
        {"key magenta: keyed sample keeps its chroma, then outside samples keep theirs",
         kKeyMagenta,
         {{in(kRed), in(kWhite), in(kBlack), in(kMagenta)}, {in(kGreen), in(kBlue), kOut, kOut}},
         {{106, 76, 191, 254, 170, 0, 181, 255}, {149, 149, 64, 29, 170, 255, 181, 255}}},
        {"no key: the Cb sum -129 halves to -65",
         kNoKey,
         {{in(kRed), in(kGreen), in(kGrey), in(kMagenta)}},
         {{63, 76, 138, 149, 170, 128, 181, 105}}},
        {"sums of -1 halve to -1, not 0; positions keep their chroma over several groups",
         kNoKey,
         {{in(kBlue), in(kYellow), in(kRed), in(kCyan)},
          {in(kGreen), kOut, kOut, kOut},
          {kOut, kOut, kOut, kOut}},
         {{127, 29, 127, 225, 127, 76, 127, 178},
          {21, 149, 84, 255, 127, 255, 127, 255},
          {21, 255, 84, 255, 127, 255, 127, 255}}},
        {"a fresh buffer has neutral chroma",
         kNoKey,
         {{kOut, kOut, kOut, kOut}},
         {{128, 255, 128, 255, 128, 255, 128, 255}}},
        {"key white: white is transparent, other colours are not",
         kKeyWhite,
         {{in(kWhite), in(kBlack), in(kWhite), in(kWhite)}},
         {{128, 255, 128, 0, 128, 255, 128, 255}}},
        {"key magenta: four keyed samples",
         kKeyMagenta,
         {{in(kMagenta), in(kMagenta), in(kMagenta), in(kMagenta)}},
         {{212, 255, 235, 255, 212, 255, 235, 255}}},
    };
    for (const GroupRun &run : table) {
        SCOPED_TRACE(run.name);
        GroupBuffer g;
        for (std::size_t i = 0; i < run.groups.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "group " << i);
            for (unsigned position = 0; position < 4; ++position) {
                const Sample &s = run.groups[i][position];
                if (s.outside) {
                    tsr::overlay_mark_outside(g, position);
                } else {
                    convert(g, position, s.colour, run.key);
                }
            }
            EXPECT_EQ(PackTarget().pack(g), run.bytes[i]);
        }
    }
}

// Each component is compared as a whole 32-bit value: one whose low byte matches, but
// not the whole value, keeps magenta an ordinary colour.
TEST(PixelConversion, KeyMatchesOnlyWhenAllThreeWholeComponentsMatch) {
    const struct {
        Key key;
        int32_t luma;
    } table[] = {
        {{255, 0, 255}, 255},     {{255, 0, 256}, 105},   {{0x1FF, 0, 255}, 105},
        {{255, 0x100, 255}, 105}, {{255, 0, 0x1FF}, 105}, {{255, 1, 255}, 105},
    };
    for (const auto &c : table) {
        SCOPED_TRACE(testing::Message() << "key " << c.key.r << ", " << c.key.g << ", " << c.key.b);
        GroupBuffer g;
        convert(g, 2, kMagenta, c.key);
        EXPECT_EQ(g.luma[2], c.luma);
        EXPECT_EQ(g.cb[2], 84);
        EXPECT_EQ(g.cr[2], 107);
    }
}

// Luma 255 is reserved for transparency: every grey keeps its value except white.
TEST(PixelConversion, GreyGivesItsValueAsLumaAndNeutralChroma) {
    for (int v = 0; v <= 255; ++v) {
        SCOPED_TRACE(v);
        GroupBuffer g;
        const Colour grey{uint8_t(v), uint8_t(v), uint8_t(v)};
        for (unsigned position = 0; position < 4; ++position) {
            convert(g, position, grey, kNoKey);
        }
        const int y = v == 255 ? 254 : v;
        EXPECT_EQ(PackTarget().pack(g), (GroupBytes{128, y, 128, y, 128, y, 128, y}));
    }
}

// The conversion computes its sums over differences from green; for every colour they
// must give what the weighted sums give, each divided by 1024 rounding down.
TEST(PixelConversion, EveryColourGivesTheWeightedSums) {
    const auto floor_1024 = [](int32_t v) { return v >= 0 ? v / 1024 : -((-v + 1023) / 1024); };
    int wrong = 0;
    for (int32_t r = 0; r < 256; ++r) {
        for (int32_t g = 0; g < 256; ++g) {
            for (int32_t b = 0; b < 256; ++b) {
                const int32_t y = floor_1024(306 * r + 601 * g + 117 * b);
                wrong += tsr::blue_chroma(r, g, b) != floor_1024(512 * b - 173 * r - 339 * g);
                wrong += tsr::red_chroma(r, g, b) != floor_1024(512 * r - 429 * g - 82 * b);
                wrong += tsr::sample_luma<false>(r, g, b, {256, 256, 256}) != (y == 255 ? 254 : y);
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

} // namespace
