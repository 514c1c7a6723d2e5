#include "render/scale_plan.h"

#include "common/saturate.h"

#include <algorithm>
#include <cstdlib>

namespace tsr {

namespace {

// Below this step each source column is sampled by more than one output pixel on average,
// and converting the distinct columns once per row is cheaper than converting per pixel.
// Sharing relies on a step below 1 (see ColumnPlan).
constexpr float kShareColumnsBelow = 0.75f;
static_assert(kShareColumnsBelow < 1.0f);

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
uint32_t fill_pick(const uint32_t **pick, uint32_t *converted, const std::size_t *offset,
                   uint32_t pixels) noexcept {
    for (uint32_t k = 0; k < pixels; ++k) {
        pick[k] = converted + offset[k] / 3;
    }
    return pixels == 0 ? 0 : static_cast<uint32_t>(pick[pixels - 1] - converted) + 1;
}

} // namespace

ScalePlan::~ScalePlan() {
    std::free(block_);
}

bool ScalePlan::prepare(uint32_t w, uint32_t h, uint32_t W, uint32_t H, float step_y,
                        float step_x) noexcept {
    // One block, its arrays in order of decreasing alignment. Every table is bounded by an
    // output of 65532 x 65532, so none of the sizes can wrap.
    const bool shared = step_x < kShareColumnsBelow;
    const std::size_t picks = shared ? W : 0;
    const std::size_t distinct = shared ? std::min(w, W) : 0;
    block_ = std::malloc(W * sizeof(std::size_t) + picks * sizeof(uint32_t *) +
                         (distinct + H) * sizeof(uint32_t));
    if (block_ == nullptr) {
        return false;
    }
    auto *offset = static_cast<std::size_t *>(block_);
    auto **pick = reinterpret_cast<const uint32_t **>(offset + W);
    auto *converted = reinterpret_cast<uint32_t *>(pick + picks);
    uint32_t *row_source = converted + distinct;

    columns_.groups = W / 4;
    columns_.inside = fill_inside<std::size_t>(offset, 3, w, W, step_x); // bytes per pixel
    columns_.tail_from = std::max(columns_.inside / 4, 1u) - 1;
    columns_.fast_groups = columns_.inside == W ? W / 4 : columns_.tail_from;
    columns_.offset = offset;
    if (shared) {
        columns_.distinct = fill_pick(pick, converted, offset, 4 * columns_.fast_groups);
        columns_.pick = pick;
        columns_.converted = converted;
    }
    rows_.inside = fill_inside<uint32_t>(row_source, 1, h, H, step_y);
    rows_.source = row_source;
    return true;
}

} // namespace tsr
