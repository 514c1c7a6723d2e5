// Size arithmetic that cannot wrap: the device's size_t is 32 bits wide, so every
// product that sizes an allocation is checked before it is used.
#ifndef TESSORIN_COMMON_CHECKED_SIZE_H
#define TESSORIN_COMMON_CHECKED_SIZE_H

#include <cstddef>

namespace tsr {

// Stores a * b in *product and returns true when size_t represents it; false otherwise.
inline bool checked_multiply(std::size_t a, std::size_t b, std::size_t *product) noexcept {
    return !__builtin_mul_overflow(a, b, product);
}

} // namespace tsr

#endif
