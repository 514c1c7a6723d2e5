// Outputs that must be bit-identical on every target: the positions are single-precision
// running sums and the sizes a single-precision quotient, so an extended-precision
// intermediate, a fused operation or an out-of-range conversion shows as a different
// hash. The expected hashes were computed once from the plain reference computation and
// are checked against it as well as against the library.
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
constexpr float kMax = std::numeric_limits<float>::max();

// FNV-1a, 64 bits.
uint64_t fnv1a(const std::vector<uint8_t> &bytes) {
    uint64_t hash = 0xcbf29ce484222325u;
    for (uint8_t b : bytes) {
        hash = (hash ^ b) * 0x100000001b3u;
    }
    return hash;
}

enum Source { kSquare, kWide };

struct HashCase {
    const char *name;
    Source source;
    Key key;
    float step_y, step_x;
    uint32_t width, height;
    uint64_t hash;
};

class CrossTargetHash : public testing::Test {
  protected:
    void SetUp() override {
        write_bmp(path(kSquare), picture(kSquare));
        write_bmp(path(kWide), picture(kWide));
    }

    std::string path(Source s) const { return dir_.file(s == kSquare ? "square" : "wide"); }
    const Picture &picture(Source s) const { return s == kSquare ? square_ : wide_; }

  private:
    TempDir dir_;
    const Picture square_ = keyed_picture(40, 30, kMagenta);
    const Picture wide_ = keyed_picture(300, 7, kMagenta);
};

constexpr Key kKey = key_of(kMagenta);

TEST_F(CrossTargetHash, OutputsAtAwkwardStepsHaveTheirKnownHashes) {
    const HashCase table[] = {
        {"sevenths and ninths", kSquare, kKey, 30.0f / 7.0f, 40.0f / 9.0f, 12, 8,
         0xbcccad72a65015b7u},
        {"a quotient like 1920 / 720", kSquare, kKey, 30.0f / 11.0f, 40.0f / 15.0f, 16, 12,
         0x61e873da534ed15au},
        // 40 / 0.99999994 rounds above 40, 40 / 1.0000001 below it.
        {"just below 1", kSquare, kKey, 0.99999994f, 0.99999994f, 44, 32, 0x91bb5ce4a88d5fcdu},
        {"just above 1", kSquare, kKey, 1.0000001f, 1.0000001f, 40, 32, 0xaa232d5fe0445d00u},
        {"enlargement by 0.3 and 0.7", kSquare, kKey, 0.3f, 0.7f, 60, 100, 0x8c16359a3d2e1bc8u},
        // 40 / (1 / 7) is exactly 280 in single precision.
        {"enlargement by thirds and sevenths", kSquare, kKey, 1.0f / 3.0f, 1.0f / 7.0f, 280, 92,
         0x722d02510dcfae5du},
        {"no key", kSquare, kNoKey, 1.3f, 1.7f, 24, 24, 0x8289c27f0684d894u},
        {"wide reduction by 300 / 97", kWide, kKey, 7.0f / 3.0f, 300.0f / 97.0f, 100, 4,
         0xe19cb1681e554fe8u},
        {"tiny horizontal step", kWide, kKey, 2.5f, 0.0625f, 4800, 4, 0x1f78fc3b2b28db05u},
        {"huge steps", kSquare, kKey, 1e30f, 1e30f, 4, 4, 0xd1cc8f0f7d75dc7bu},
        {"huge horizontal, tiny vertical step", kWide, kKey, 0.01f, 1e20f, 4, 700,
         0xdd47ccd7dd21bd4bu},
        // The same output as above, but the third position overflows to +inf.
        {"largest finite steps", kSquare, kKey, kMax, kMax, 4, 4, 0xd1cc8f0f7d75dc7bu},
    };
    for (const HashCase &c : table) {
        SCOPED_TRACE(c.name);
        const ReferenceOverlay expected =
            reference_overlay(picture(c.source), c.key, c.step_y, c.step_x);
        EXPECT_EQ(expected.width, c.width);
        EXPECT_EQ(expected.height, c.height);
        EXPECT_EQ(fnv1a(expected.bytes), c.hash) << "the reference";

        const ScaledOverlay s(path(c.source), c.key, c.step_y, c.step_x);
        ASSERT_EQ(s.result(), 0);
        EXPECT_EQ(s.output()->width, 2 * c.width);
        EXPECT_EQ(s.output()->height, c.height);
        EXPECT_EQ(fnv1a(s.bytes()), c.hash) << "the library";
    }
}

// Steps that leave no output: the reference has none, and the library refuses.
TEST_F(CrossTargetHash, NonFiniteStepsGiveNoOutput) {
    const struct {
        float step_y, step_x;
    } table[] = {{kNaN, 1.0f}, {1.0f, kNaN}, {kInf, 1.0f}, {1.0f, kInf}, {kInf, kNaN}};
    for (const auto &c : table) {
        SCOPED_TRACE(testing::Message() << c.step_y << ", " << c.step_x);
        const ReferenceOverlay expected =
            reference_overlay(picture(kSquare), kKey, c.step_y, c.step_x);
        EXPECT_TRUE(expected.width == 0 || expected.height == 0);
        const ScaledOverlay s(path(kSquare), kKey, c.step_y, c.step_x);
        EXPECT_EQ(s.result(), 1);
        EXPECT_EQ(s.output(), nullptr);
    }
}

} // namespace
