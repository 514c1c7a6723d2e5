// Matrices with recognisable contents for the writer's tests.
#ifndef TESSORIN_TESTS_OVERLAY_FILE_PATTERN_MATRIX_H
#define TESSORIN_TESTS_OVERLAY_FILE_PATTERN_MATRIX_H

#include "tessorin.h"

#include "overlay_file/overlay_store.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace tessorin_test {

// A matrix from matrix_alloc whose bytes differ from their neighbours, so that a row that
// is written twice, skipped or shifted shows.
class PatternMatrix {
  public:
    PatternMatrix(uint32_t rows, uint32_t bytes_per_row) {
        if (matrix_alloc(&m_, rows, bytes_per_row) != 0) {
            throw std::runtime_error("matrix_alloc failed");
        }
        const std::size_t total = std::size_t{rows} * bytes_per_row;
        for (std::size_t i = 0; i < total; ++i) {
            m_->row_table[0][i] = static_cast<uint8_t>(i * 7 + i / 251 + 3);
        }
    }
    ~PatternMatrix() { matrix_free(m_); }
    PatternMatrix(const PatternMatrix &) = delete;
    PatternMatrix &operator=(const PatternMatrix &) = delete;

    const matrix *get() const { return m_; }
    std::vector<uint8_t> bytes() const {
        const uint8_t *block = m_->row_table[0];
        return {block, block + std::size_t{m_->width} * m_->height};
    }

  private:
    matrix *m_ = nullptr;
};

using tsr::kOverlayHeaderBytes;

// Whether `file` is a whole overlay file of `picture`: the length, the magic and every byte
// of the picture after the header (the header's fields have tests of their own).
inline bool is_overlay_of(const std::vector<uint8_t> &file, const PatternMatrix &picture) {
    const std::vector<uint8_t> block = picture.bytes();
    return file.size() == kOverlayHeaderBytes + block.size() && file[0] == 'o' && file[1] == 'g' &&
           file[2] == '2' && file[3] == '0' &&
           std::equal(block.begin(), block.end(), file.begin() + kOverlayHeaderBytes);
}

// Whether the file `path` is a whole overlay file of `picture`.
inline bool holds_overlay_of(const std::string &path, const PatternMatrix &picture) {
    return is_overlay_of(read_file(path), picture);
}

} // namespace tessorin_test

#endif
