#include "render/scale_plan.h"

#include "render/saturate.h"

#include <algorithm>
#include <cstdlib>

namespace tsr {

namespace {

// Below this step each source column is sampled by more than one output pixel on average,
// and converting the distinct columns once per row is cheaper than converting per pixel.
// Sharing relies on a step below 1 (see ColumnPlan).
constexpr float kShareColumnsBelow = 0.75f;
static_assert(kShareColumnsBelow < 1.0f);

// Carves the arrays of the plan out of one block; with a null block it only adds up sizes.
// Arrays are taken in order of decreasing alignment, so each one starts aligned.
class Carver {
  public:
    explicit Carver(uint8_t *block) noexcept : at_(block) {}
    template <typename T> T *take(std::size_t count) noexcept {
        T *start = reinterpret_cast<T *>(at_);
        used_ += count * sizeof(T);
        at_ = at_ == nullptr ? nullptr : at_ + count * sizeof(T);
        return start;
    }
    std::size_t used() const noexcept { return used_; }

  private:
    uint8_t *at_;
    std::size_t used_ = 0;
};

struct Arrays {
    std::size_t *offset;
    const uint32_t **pick;
    uint32_t *converted;
    uint32_t *row_source;
};

// Every table is bounded by an output of 65532 x 65532, so none of the sizes can wrap.
Arrays carve(Carver &c, uint32_t w, uint32_t W, uint32_t H, bool shared) noexcept {
    Arrays a{};
    a.offset = c.take<std::size_t>(W);
    a.pick = c.take<const uint32_t *>(shared ? W : 0);
    a.converted = c.take<uint32_t>(shared ? std::min(w, W) : 0);
    a.row_source = c.take<uint32_t>(H);
    return a;
}

// The samples along one axis lie at running sums of the step from +0.0. Stores the source
// index of each sample, times `scale`, up to the first one outside the picture (every later
// one is outside too), and returns how many lie inside.
template <typename Index>
uint32_t fill_inside(Index *index, Index scale, uint32_t size, uint32_t samples,
                     float step) noexcept {
    float position = 0.0f;
    uint32_t k = 0;
    for (; k < samples; ++k) {
        const uint32_t source = saturate_to_u32(position);
        if (source >= size) {
            break;
        }
        index[k] = source * scale;
        position += step;
    }
    return k;
}

// Pixels of one column share its converted entry. Returns how many columns the pixels
// sample: they start at column 0 and never skip one (see ColumnPlan).
uint32_t fill_pick(const Arrays &a, uint32_t pixels) noexcept {
    for (uint32_t k = 0; k < pixels; ++k) {
        a.pick[k] = a.converted + a.offset[k] / 3;
    }
    return pixels == 0 ? 0 : static_cast<uint32_t>(a.offset[pixels - 1] / 3) + 1;
}

} // namespace

ScalePlan::~ScalePlan() {
    std::free(block_);
}

bool ScalePlan::prepare(uint32_t w, uint32_t h, uint32_t W, uint32_t H, float step_y,
                        float step_x) noexcept {
    const bool shared = step_x < kShareColumnsBelow;
    Carver sizes(nullptr);
    carve(sizes, w, W, H, shared);
    block_ = std::malloc(sizes.used());
    if (block_ == nullptr) {
        return false;
    }
    Carver carver(static_cast<uint8_t *>(block_));
    const Arrays a = carve(carver, w, W, H, shared);

    columns_.groups = W / 4;
    columns_.inside = fill_inside<std::size_t>(a.offset, 3, w, W, step_x); // bytes per pixel
    columns_.fast_groups = std::max(columns_.inside / 4, 1u) - 1;
    columns_.offset = a.offset;
    if (shared) {
        columns_.distinct = fill_pick(a, 4 * columns_.fast_groups);
        columns_.pick = a.pick;
        columns_.converted = a.converted;
    }
    rows_.inside = fill_inside<uint32_t>(a.row_source, 1, h, H, step_y);
    rows_.source = a.row_source;
    return true;
}

} // namespace tsr
