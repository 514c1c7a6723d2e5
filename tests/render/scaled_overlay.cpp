/*
 * Runs the scaler once per object and flattens its row table into one vector, which same_bytes can
 * compare with a reference.
 */
#include "scaled_overlay.h"

#include <algorithm>

namespace render_test {

// out_ is declared before result_, so its nullptr is in place before the call gets its address.
ScaledOverlay::ScaledOverlay(const std::string &bitmap_path, Key key, float step_y, float step_x)
    : result_(overlay_scale(&out_, bitmap_path.c_str(), key.r, key.g, key.b, step_y, step_x)) {}

std::vector<uint8_t> ScaledOverlay::bytes() const {
    std::vector<uint8_t> all;
    if (out_ == nullptr) {
        return all;
    }
    all.reserve(std::size_t{out_->width} * out_->height);
    for (uint32_t r = 0; r < out_->height; ++r) {
        all.insert(all.end(), out_->row_table[r], out_->row_table[r] + out_->width);
    }
    return all;
}

testing::AssertionResult same_bytes(const std::vector<uint8_t> &library,
                                    const std::vector<uint8_t> &expected, std::size_t row_bytes) {
    // Only the library's length bounds the walk, so expected must be at least as long.
    const auto [lib, ref] = std::mismatch(library.begin(), library.end(), expected.begin());
    if (lib == library.end()) {
        return testing::AssertionSuccess();
    }
    // With 24-byte rows, offset 50 is row 2, byte 2.
    const std::size_t at = static_cast<std::size_t>(lib - library.begin());
    return testing::AssertionFailure() << "row " << at / row_bytes << ", byte " << at % row_bytes
                                       << ": " << int(*lib) << ", expected " << int(*ref);
}

} // namespace render_test
