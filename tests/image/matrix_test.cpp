#include "tessorin.h"

#include "support/alloc_failure.h"

#include <gtest/gtest.h>

TEST(Matrix, Smoke) {
    matrix *m = nullptr;
    ASSERT_EQ(matrix_alloc(&m, 3, 5), 0);
    EXPECT_EQ(m->row_table[2], m->row_table[0] + 10);
    matrix_free(m);
    tessorin_test::AllocationFailure fail(1);
    EXPECT_EQ(matrix_alloc(&m, 3, 5), 1);
    EXPECT_EQ(m, nullptr);
}
