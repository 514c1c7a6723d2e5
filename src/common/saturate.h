// Truncating, saturating conversion of a floating-point value to an unsigned 32-bit
// integer. A plain cast of an out-of-range value is undefined behaviour in C++ and gives
// different answers on x86-64 and on MIPS; this helper gives one answer everywhere:
//
//   NaN                       -> 0
//   2^32 or more, +inf        -> 2^32 - 1
//   -1 < v < 2^32             -> v truncated toward zero
//   -2^31 <= v <= -1          -> the two's-complement pattern of v truncated toward zero
//   below -2^31, -inf         -> 2^31
#ifndef TESSORIN_COMMON_SATURATE_H
#define TESSORIN_COMMON_SATURATE_H

#include <cstdint>
#include <type_traits>

namespace tsr {

template <typename Float> constexpr uint32_t saturate_to_u32(Float v) noexcept {
    static_assert(std::is_floating_point_v<Float>);
    constexpr Float two_pow_31 = Float(2147483648.0);
    constexpr Float two_pow_32 = Float(4294967296.0);
    if (v != v) {
        return 0;
    }
    if (v >= two_pow_32) {
        return UINT32_MAX;
    }
    if (v > Float(-1)) {
        return static_cast<uint32_t>(v); // truncates into 0 .. 2^32 - 1
    }
    if (v >= -two_pow_31) {
        return static_cast<uint32_t>(static_cast<int32_t>(v)); // wraps modulo 2^32
    }
    return 2147483648u;
}

} // namespace tsr

#endif
