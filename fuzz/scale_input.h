// One input of the overlay_scale target: 4 bytes step_y, 4 bytes step_x (IEEE single,
// little-endian), then the bytes of the bitmap file.
#ifndef TESSORIN_FUZZ_SCALE_INPUT_H
#define TESSORIN_FUZZ_SCALE_INPUT_H

#include "input_bytes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tessorin_fuzz {

struct ScaleInput {
    float step_y = 1;
    float step_x = 1;
    std::vector<uint8_t> file;
};

constexpr std::size_t kScaleFieldBytes = 8;

// Empty for inputs too short to hold both steps.
inline std::optional<ScaleInput> decode_scale_input(const uint8_t *data, std::size_t size) {
    if (size < kScaleFieldBytes) {
        return std::nullopt;
    }
    return ScaleInput{get_float(data), get_float(data + 4),
                      std::vector<uint8_t>(data + kScaleFieldBytes, data + size)};
}

inline std::vector<uint8_t> encode_scale_input(const ScaleInput &input) {
    std::vector<uint8_t> out;
    put_float(out, input.step_y);
    put_float(out, input.step_x);
    out.insert(out.end(), input.file.begin(), input.file.end());
    return out;
}

} // namespace tessorin_fuzz

#endif
