#include "scaled_overlay.h"

namespace render_test {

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

} // namespace render_test
