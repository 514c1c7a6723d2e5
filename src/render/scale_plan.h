// Where the samples of one call of overlay_scale lie, worked out once before any pixel is
// read, and the tables that the row renderer works in.
//
// Sample positions are running single-precision sums of the steps. The horizontal sum
// restarts at +0.0 in every row, so every inside row samples the same source columns: one
// table serves them all. The steps of an output that can be built are finite and positive
// (others give a size of 0 or one past the largest output), so positions never decrease:
// the inside samples of a row come first, and the inside rows come first.
#ifndef TESSORIN_RENDER_SCALE_PLAN_H
#define TESSORIN_RENDER_SCALE_PLAN_H

#include <cstddef>
#include <cstdint>

namespace tsr {

struct ColumnPlan {
    uint32_t groups = 0;    // groups of four output pixels in a row
    uint32_t inside = 0;    // output pixels 0 .. inside - 1 lie inside the picture
    uint32_t tail_from = 0; // the last group inside throughout, or group 0
    // Leading groups left to the fast paths (see row_render.h): every group when every
    // sample is inside, else the groups before tail_from.
    uint32_t fast_groups = 0;
    const std::size_t *offset = nullptr; // [inside]: byte of the source pixel within its row

    // Enlargements sample each source column several times; then the source columns
    // 0 .. distinct - 1 are converted once per row into `converted`, and `pick` gives each
    // fast pixel its entry. A step below 1 moves a sample at most one column on, so the
    // columns that the fast pixels sample are exactly these, one after the other.
    uint32_t distinct = 0;                 // 0: every pixel is converted where it is packed
    const uint32_t *const *pick = nullptr; // [4 * fast_groups]
    uint32_t *converted = nullptr;         // [distinct]: the word of two of the column's pixels
};

struct RowPlan {
    uint32_t inside = 0;              // output rows 0 .. inside - 1 lie inside the picture
    const uint32_t *source = nullptr; // [inside]: source row, counted from the top
};

class ScalePlan {
  public:
    ScalePlan() = default;
    ~ScalePlan();
    ScalePlan(const ScalePlan &) = delete;
    ScalePlan &operator=(const ScalePlan &) = delete;

    // Lays out and fills the plan for a source of w x h pixels and an output of W x H
    // pixels, W and H multiples of 4 from 4 to 65532. False when the memory cannot be had.
    bool prepare(uint32_t w, uint32_t h, uint32_t W, uint32_t H, float step_y,
                 float step_x) noexcept;

    const ColumnPlan &columns() const noexcept { return columns_; }
    const RowPlan &rows() const noexcept { return rows_; }

  private:
    void *block_ = nullptr;
    ColumnPlan columns_;
    RowPlan rows_;
};

} // namespace tsr

#endif
