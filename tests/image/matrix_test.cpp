#include "tessorin.h"

#include "support/alloc_failure.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

using tessorin_test::AllocationFailure;
using tessorin_test::count_allocations;

matrix *const kStale = reinterpret_cast<matrix *>(uintptr_t{0x10});

TEST(MatrixAlloc, RowsLieOneAfterAnotherInOneBlock) {
    matrix *m = nullptr;
    ASSERT_EQ(matrix_alloc(&m, 7, 13), 0);
    EXPECT_EQ(m->height, 7u);
    EXPECT_EQ(m->width, 13u);
    for (uint32_t i = 0; i < m->height; ++i) {
        EXPECT_EQ(m->row_table[i], m->row_table[0] + i * 13) << "row " << i;
    }
    // The whole block is writable up to the last byte of the last row (ASan checks the bounds).
    std::memset(m->row_table[0], 0xAB, 7 * 13);
    m->row_table[6][12] = 1;
    matrix *kept = m;
    matrix_free(m);
    EXPECT_EQ(m, kept); // the caller's variable is left alone
    matrix_free(nullptr);
}

TEST(MatrixAlloc, EachFailedAllocationLeavesNullAndNothingAllocated) {
    const int sites = count_allocations([] {
        matrix *m = nullptr;
        ASSERT_EQ(matrix_alloc(&m, 4, 8), 0);
        matrix_free(m);
    });
    ASSERT_EQ(sites, 3); // record, row table, block
    for (int failing = 0; failing < sites; ++failing) {
        SCOPED_TRACE(failing);
        AllocationFailure fail(failing);
        matrix *m = kStale;
        EXPECT_EQ(matrix_alloc(&m, 4, 8), 1);
        EXPECT_EQ(m, nullptr);
    }
}

struct Refusal {
    uint32_t rows;
    uint32_t bytes_per_row;
    bool only_with_32_bit_size; // representable, and so merely too big, with a 64-bit size_t
};

// Requests whose block would be empty, or whose block or row table size_t cannot hold,
// are refused before anything is allocated: a wrapped size would give a smaller block
// than the record describes.
TEST(MatrixAlloc, RefusesEmptyAndUnrepresentableSizesBeforeAllocating) {
    const Refusal cases[] = {
        {0, 16, false},
        {16, 0, false},
        {0, 0, false},
        {65536, 65536, true}, // block of exactly 2^32 bytes wraps to 0
        {65537, 65537, true}, // wraps to a small block
        {1u << 30, 1, true},  // row table of 2^32 bytes with 4-byte pointers
        {UINT32_MAX, UINT32_MAX, true},
    };
    for (const Refusal &c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " x " << c.bytes_per_row);
        if (c.only_with_32_bit_size && sizeof(std::size_t) != 4) {
            continue;
        }
        matrix *m = kStale;
        const int calls =
            count_allocations([&] { EXPECT_EQ(matrix_alloc(&m, c.rows, c.bytes_per_row), 1); });
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(m, nullptr);
    }
}

} // namespace
