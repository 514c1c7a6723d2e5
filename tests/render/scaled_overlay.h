// One call of overlay_scale on a bitmap file, owning the output it gives; and a comparison
// of two outputs byte by byte.
#ifndef TESSORIN_TESTS_RENDER_SCALED_OVERLAY_H
#define TESSORIN_TESTS_RENDER_SCALED_OVERLAY_H

#include "tessorin.h"
#include "test_pictures.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace render_test {

class ScaledOverlay {
  public:
    ScaledOverlay(const std::string &bitmap_path, Key key, float step_y, float step_x);
    ~ScaledOverlay() { matrix_free(out_); }
    ScaledOverlay(const ScaledOverlay &) = delete;
    ScaledOverlay &operator=(const ScaledOverlay &) = delete;

    int result() const { return result_; }
    const matrix *output() const { return out_; }
    // Luma byte of output pixel `pixel` in output row `row`.
    uint8_t luma(uint32_t row, uint32_t pixel) const { return out_->row_table[row][2 * pixel + 1]; }
    // Every row of the output in turn, read through the row table.
    std::vector<uint8_t> bytes() const;

  private:
    matrix *out_ = nullptr;
    int result_;
};

// Where two outputs of the same size first differ, for a readable failure.
testing::AssertionResult same_bytes(const std::vector<uint8_t> &library,
                                    const std::vector<uint8_t> &expected, std::size_t row_bytes);

} // namespace render_test

#endif
