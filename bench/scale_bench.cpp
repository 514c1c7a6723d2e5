// Speed of the scaler: the sampling walk alone on planes in memory, and overlay_scale with
// the bitmap's loading and split, for the usual reductions from 1920 x 1080.
#include "tessorin.h"

#include "render/output_size.h"
#include "render/sample_walk.h"
#include "support/bmp_file.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>

namespace {

using namespace tessorin_test;

struct Target {
    uint32_t width;
    uint32_t height;
};

// The benchmarks' argument is an index into this table. The last entry has the source's own size,
// so its steps are 1 and nothing is reduced.
constexpr Target kTargets[] = {{720, 576}, {1280, 720}, {1920, 1080}};

// Source pixels per output pixel: 1080 rows to 576 give 1.875.
float step(uint32_t source, uint32_t target) {
    return static_cast<float>(source) / static_cast<float>(target);
}

// Splits a picture into one matrix per colour, indexed by row and then column. The set owns the
// matrices and frees them, so it must outlive the use of what planes() returns.
class PlaneSet {
  public:
    explicit PlaneSet(const Picture &p) {
        matrix_alloc(&red_, p.height, p.width);
        matrix_alloc(&green_, p.height, p.width);
        matrix_alloc(&blue_, p.height, p.width);
        for (uint32_t r = 0; r < p.height; ++r) {
            for (uint32_t c = 0; c < p.width; ++c) {
                red_->row_table[r][c] = p.at(r, c).r;
                green_->row_table[r][c] = p.at(r, c).g;
                blue_->row_table[r][c] = p.at(r, c).b;
            }
        }
    }
    ~PlaneSet() {
        matrix_free(red_);
        matrix_free(green_);
        matrix_free(blue_);
    }
    tsr::Planes planes() const { return {red_, green_, blue_}; }

  private:
    matrix *red_ = nullptr;
    matrix *green_ = nullptr;
    matrix *blue_ = nullptr;
};

// Times the walk alone: the planes and the output are made once, before the loop, and each round
// overwrites the same output.
void BM_Walk(benchmark::State &state) {
    const Target t = kTargets[state.range(0)];
    const PlaneSet set(varied_picture(1920, 1080));
    const float sy = step(1080, t.height);
    const float sx = step(1920, t.width);
    matrix *out = nullptr;
    // Rows come before columns, and a row has two elements per output pixel: 1440 for a width of
    // 720.
    matrix_alloc(&out, tsr::overlay_output_size(1080, sy), 2 * tsr::overlay_output_size(1920, sx));
    for (auto _ : state) {
        tsr::overlay_walk(set.planes(), {255, 0, 255}, sy, sx, out);
        benchmark::DoNotOptimize(out->row_table[0][0]);
    }
    // Items are output pixels, hence the halved width.
    state.SetItemsProcessed(state.iterations() * int64_t{out->height} * (out->width / 2));
    matrix_free(out);
}
// Runs indices 0, 1 and 2; the range must follow the table's length.
BENCHMARK(BM_Walk)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The bitmap is written once, outside the timing. Each round then pays for the whole call on that
// file and for releasing its result, unlike the walk's benchmark, which reuses one output.
void BM_OverlayScale(benchmark::State &state) {
    const Target t = kTargets[state.range(0)];
    TempDir dir;
    write_bmp(dir.file("bmp"), varied_picture(1920, 1080));
    for (auto _ : state) {
        matrix *out = nullptr;
        overlay_scale(&out, dir.file("bmp").c_str(), 255, 0, 255, step(1080, t.height),
                      step(1920, t.width));
        matrix_free(out);
    }
}
BENCHMARK(BM_OverlayScale)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace
