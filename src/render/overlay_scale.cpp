#include "tessorin.h"

#include "folder/bitmap_fields.h"
#include "folder/bitmap_file.h"
#include "folder/overlay_size.h"
#include "render/row_render.h"
#include "render/scale_plan.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

using namespace tsr;

// The pixel block in file order, a chunk of whole rows of about 64 KiB at a time (at least
// one row): few reads, and a buffer that stays in the cache. One spare byte follows the
// chunk, so that the row renderer can read its last pixel as a word.
class RowReader {
  public:
    RowReader() = default;
    ~RowReader() { std::free(chunk_); }
    RowReader(const RowReader &) = delete;
    RowReader &operator=(const RowReader &) = delete;

    // The reader has checked that w * h * 3 fits in size_t, and h is at least 1, so the
    // chunk is at most the whole block, which is not the largest size_t.
    bool prepare(uint32_t w, uint32_t h) noexcept {
        constexpr std::size_t kChunkBytes = 64 * 1024;
        row_bytes_ = std::size_t{w} * 3;
        rows_ = h;
        chunk_rows_ =
            static_cast<uint32_t>(std::clamp<std::size_t>(kChunkBytes / row_bytes_, 1, h));
        const std::size_t chunk_bytes = row_bytes_ * chunk_rows_;
        chunk_ = static_cast<uint8_t *>(std::malloc(chunk_bytes + 1));
        if (chunk_ != nullptr) {
            chunk_[chunk_bytes] = 0;
        }
        return chunk_ != nullptr;
    }

    // Hands each row with its row number counted from the picture's top (the file stores
    // the bottom row first). False when the file ends or fails first.
    template <typename EachRow> bool each_row(BitmapFile &file, EachRow &&each) noexcept {
        for (uint32_t stored = 0; stored < rows_;) {
            const uint32_t rows = std::min(chunk_rows_, rows_ - stored);
            if (!file.read(chunk_, rows * row_bytes_)) {
                return false;
            }
            for (uint32_t i = 0; i < rows; ++i, ++stored) {
                each(chunk_ + i * row_bytes_, rows_ - 1 - stored);
            }
        }
        return true;
    }

  private:
    uint8_t *chunk_ = nullptr;
    std::size_t row_bytes_ = 0;
    uint32_t rows_ = 0;
    uint32_t chunk_rows_ = 0;
};

// Source rows arrive from the bottom up, so the output rows are filled from the last inside
// one up to row 0. The output rows that sample one source row are alike: the first is
// rendered and the others are copies.
class OutputFiller {
  public:
    OutputFiller(const ScalePlan &plan, ColourKey key, matrix *out) noexcept
        : plan_(plan), key_(key), out_(out), unfilled_(plan.rows().inside) {}

    void operator()(const uint8_t *source, uint32_t source_row) noexcept {
        const uint32_t *sampled_by = plan_.rows().source;
        if (unfilled_ == 0 || sampled_by[unfilled_ - 1] != source_row) {
            return;
        }
        const uint32_t last = unfilled_ - 1;
        uint32_t first = last;
        while (first > 0 && sampled_by[first - 1] == source_row) {
            --first;
        }
        // Rows past the picture repeat the last inside row's chroma, and it comes first.
        const bool last_inside = unfilled_ == plan_.rows().inside && unfilled_ < out_->height;
        render_inside_row(source, plan_.columns(), key_, out_->row_table[first],
                          last_inside ? &past_picture_ : nullptr);
        for (uint32_t r = first + 1; r <= last; ++r) {
            std::memcpy(out_->row_table[r], out_->row_table[first], out_->width);
        }
        unfilled_ = first;
    }

    void fill_rows_past_picture() const noexcept {
        for (uint32_t r = plan_.rows().inside; r < out_->height; ++r) {
            render_outside_row(past_picture_, plan_.columns(), out_->row_table[r]);
        }
    }

  private:
    const ScalePlan &plan_;
    ColourKey key_;
    matrix *out_;
    uint32_t unfilled_;
    CarriedChroma past_picture_;
};

} // namespace

extern "C" int overlay_scale(matrix **out, const char *bitmap_path, uint32_t key_r, uint32_t key_g,
                             uint32_t key_b, float step_y, float step_x) noexcept {
    uint8_t header[kBitmapHeaderBytes];
    BitmapFile file;
    if (file.open(bitmap_path, header) != kBitmapOk) {
        return 2;
    }
    const uint32_t w = header_width(header);
    const uint32_t h = header_height(header);
    const uint32_t width = overlay_output_size(w, step_x);
    const uint32_t height = overlay_output_size(h, step_y);
    RowReader reader;
    ScalePlan plan;
    // The overlay file holds width and height in 16 bits; an empty output has nothing to
    // hold. Every size is a multiple of 4 but the 2^32 - 1 of a step of 0, refused too.
    const bool fits = width > 0 && height > 0 && width <= 0xFFFF && height <= 0xFFFF;
    if (!reader.prepare(w, h) || (fits && !plan.prepare(w, h, width, height, step_y, step_x))) {
        return 2;
    }
    matrix *picture = nullptr; // matrix_alloc leaves null here when it fails
    // Without an output the file is still read to its end: a file that cannot be read
    // fails with 2 whether or not its output could be had.
    if (!fits || matrix_alloc(&picture, height, 2 * width) != 0) {
        if (!reader.each_row(file, [](const uint8_t *, uint32_t) {})) {
            return 2;
        }
        *out = nullptr;
        return 1;
    }
    OutputFiller filler(plan, {key_r, key_g, key_b}, picture);
    if (!reader.each_row(file, filler)) {
        matrix_free(picture); // *out stays as it was, as for any file that cannot be read
        return 2;
    }
    filler.fill_rows_past_picture();
    *out = picture;
    return 0;
}
