/* A program built against an installed libtessorin, as any C user of the library would
 * build one: it must compile as strict C99, link and load the library, and get the
 * documented results. */
#include <tessorin.h>

#include <stddef.h>
#include <stdio.h>

static int failures = 0;

/* Stale values for the slots, which a refusal must replace with null. */
static matrix stale_matrix;
static bitmap stale_bitmap;

static void check(int ok, const char *what) {
    if (!ok) {
        fprintf(stderr, "consumer: failed: %s\n", what);
        ++failures;
    }
}

int main(void) {
    matrix *m = NULL;
    check(matrix_alloc(&m, 3, 10) == 0 && m != NULL, "matrix_alloc(3 rows, 10 bytes) gives 0");
    if (m != NULL) {
        uint32_t r;
        check(m->width == 10 && m->height == 3, "the matrix has 10 bytes by 3 rows");
        for (r = 0; r < m->height; ++r) {
            check(m->row_table[r] == m->row_table[0] + r * m->width, "rows are contiguous");
            m->row_table[r][m->width - 1] = (uint8_t)r;
        }
        check(m->row_table[2][9] == 2, "the block is writable");
        matrix_free(m);
    }

    m = &stale_matrix;
    check(matrix_alloc(&m, 0, 10) == 1 && m == NULL, "matrix_alloc(0 rows) gives 1 and null");

    {
        bitmap *b = &stale_bitmap;
        check(bitmap_load("/nonexistent/tessorin/bmp", &b) == 3 && b == NULL,
              "bitmap_load of a missing file gives 3 and null");
        check(sizeof(bitmap) == 54 + sizeof(uint8_t *) && offsetof(bitmap, pixels) == 54,
              "the bitmap record is packed");
    }

    if (failures != 0) {
        return 1;
    }
    printf("consumer: ok\n");
    return 0;
}
