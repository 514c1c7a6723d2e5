/*
 * Checks tsr::saturate_to_u32 against one table of inputs and exact results, built anew for float
 * and for double. The typed test walks the table and compares each result, so a row added there is
 * checked in both precisions.
 */
#include "common/saturate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

template <typename Float> struct SaturateCase {
    Float value;
    uint32_t expected;
};

template <typename Float> std::vector<SaturateCase<Float>> saturate_cases() {
    using limits = std::numeric_limits<Float>;
    const Float two_31 = Float(2147483648.0);
    const Float two_32 = Float(4294967296.0);
    // The largest value below 2^32: 2^32 - 256 in single precision, 2^32 - 2^-20 in double.
    const Float below_two_32 = std::nextafter(two_32, Float(0));
    // A float this large has no fraction bits, so it is expected back whole; the double loses its
    // fraction, which leaves 2^32 - 1.
    const uint32_t below_two_32_truncated = sizeof(Float) == 4 ? 4294967040u : 4294967295u;
    return {
        {limits::quiet_NaN(), 0},
        {-limits::quiet_NaN(), 0},
        {limits::infinity(), UINT32_MAX},
        {limits::max(), UINT32_MAX},
        {Float(1099511627776.0), UINT32_MAX}, // 2^40
        {two_32, UINT32_MAX},
        {below_two_32, below_two_32_truncated},
        {Float(3000000000.0), 3000000000u},
        {two_31, 2147483648u},
        {Float(2147483520.0), 2147483520u}, // 2^31 - 128
        {Float(23.999998f), 23u},
        {Float(1.0), 1u},
        {std::nextafter(Float(1), Float(0)), 0u},
        {Float(0.5), 0u},
        {Float(0.0), 0u},
        {Float(-0.0), 0u},
        {-limits::denorm_min(), 0u},
        {Float(-0.5), 0u},
        {std::nextafter(Float(-1), Float(0)), 0u},
        {Float(-1.0), 4294967295u},
        {Float(-1.5), 4294967295u},
        {Float(-2.0), 4294967294u},
        {Float(-100.75), 4294967196u},
        {Float(-2147483520.0), 2147483776u}, // -2^31 + 128
        {-two_31, 2147483648u},
        {std::nextafter(-two_31, -limits::infinity()), 2147483648u},
        {-two_32, 2147483648u},
        {limits::lowest(), 2147483648u},
        {-limits::infinity(), 2147483648u},
    };
}

template <typename Float> class SaturateToU32 : public testing::Test {};

using FloatTypes = testing::Types<float, double>;
TYPED_TEST_SUITE(SaturateToU32, FloatTypes);

TYPED_TEST(SaturateToU32, TruncatesTowardZeroAndSaturatesOutOfRange) {
    for (const auto &c : saturate_cases<TypeParam>()) {
        // Hexadecimal output is exact, so 1 and its nearest lower neighbour stay distinct in a
        // failure.
        SCOPED_TRACE(testing::Message() << std::hexfloat << c.value);
        EXPECT_EQ(tsr::saturate_to_u32(c.value), c.expected);
    }
}

} // namespace
