/*
 * Builds and frees a matrix made of three allocations: the record, a table of row pointers, and
 * one contiguous block that those pointers divide into rows.
 */
#include "tessorin.h"

#include <cstddef>
#include <cstdlib>

static_assert(offsetof(matrix, width) == 0 && offsetof(matrix, height) == 4 &&
                  offsetof(matrix, row_table) == 8,
              "matrix fields are width, height, row_table, in that order");
static_assert(sizeof(void *) == 8 ? sizeof(matrix) == 16 : sizeof(matrix) == 12,
              "matrix has no padding beyond the pointer's alignment");

extern "C" int matrix_alloc(matrix **slot, uint32_t rows, uint32_t bytes_per_row) noexcept {
    // A matrix reaches its block only through row entry 0, so an empty block cannot be
    // owned; sizes that size_t cannot hold would give a smaller block than described.
    std::size_t block_bytes = 0;
    std::size_t table_bytes = 0;
    const bool sized = rows != 0 && bytes_per_row != 0 &&
                       !__builtin_mul_overflow(rows, bytes_per_row, &block_bytes) &&
                       !__builtin_mul_overflow(rows, sizeof(uint8_t *), &table_bytes);
    // Each allocation is tried only if the one before it succeeded, so a null block stands for
    // every failure, and the frees below accept the pointers that stayed null.
    matrix *m = sized ? static_cast<matrix *>(std::malloc(sizeof(matrix))) : nullptr;
    uint8_t **table = m ? static_cast<uint8_t **>(std::malloc(table_bytes)) : nullptr;
    uint8_t *block = table ? static_cast<uint8_t *>(std::malloc(block_bytes)) : nullptr;
    if (block == nullptr) {
        std::free(table);
        std::free(m);
        *slot = nullptr;
        return 1;
    }
    *m = {bytes_per_row, rows, table};
    // With 3 rows of 8 bytes the entries point at offsets 0, 8 and 16.
    for (uint32_t i = 0; i < rows; ++i) {
        table[i] = block + std::size_t{i} * bytes_per_row;
    }
    *slot = m;
    return 0;
}

extern "C" void matrix_free(matrix *m) noexcept {
    if (m == nullptr) {
        return;
    }
    // The block goes first, since its address is kept only in the table.
    if (m->row_table != nullptr) {
        std::free(m->row_table[0]);
        std::free(m->row_table);
    }
    std::free(m);
}
