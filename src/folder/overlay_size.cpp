#include "folder/overlay_size.h"

#include "common/saturate.h"

#include <cmath>

namespace tsr {

uint32_t overlay_output_size(uint32_t source, float step) noexcept {
    // The quotient must stay in single precision: a quotient that rounds to a whole number
    // there gives that number even where the exact quotient lies slightly above it.
    const float quotient = std::ceil(static_cast<float>(source) / step);
    const double groups = std::ceil(static_cast<double>(quotient) * 0.25);
    return saturate_to_u32(groups * 4.0);
}

} // namespace tsr
