/*
 * Checks bitmap_get_matrices, which splits a 24-bit bitmap into separate red, green and blue
 * matrices. The fixture writes a picture to a BMP file in its own temporary folder and reads it
 * back with bitmap_load, so the bitmaps of the first two tests come through the real reader.
 * Planes then receives the split's results and frees them when it goes out of scope, while the
 * bitmap itself is freed by the test. The last test builds its record by hand instead.
 */
#include "tessorin.h"

#include "support/alloc_failure.h"
#include "support/bmp_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace tessorin_test;

// The pointers start null and matrix_free accepts null, so the destructor is correct after a
// refused or failed split too.
struct Planes {
    matrix *red = nullptr;
    matrix *green = nullptr;
    matrix *blue = nullptr;
    ~Planes() {
        matrix_free(red);
        matrix_free(green);
        matrix_free(blue);
    }
    int split(const bitmap *b) { return bitmap_get_matrices(b, &red, &green, &blue); }
};

class PlaneSplit : public testing::Test {
  protected:
    // A failed load is recorded here without ending the test, so callers must check the result for
    // null before using it. They also release it with bitmap_free.
    bitmap *load(const Picture &picture, const BmpHeader &header = {}) {
        write_bmp(dir_.file("bmp"), picture, header);
        bitmap *b = nullptr;
        EXPECT_EQ(bitmap_load(dir_.file("bmp").c_str(), &b), 0);
        return b;
    }

  private:
    TempDir dir_;
};

// Every pixel differs, so a mirrored column, a row off by one or swapped channels shows.
TEST_F(PlaneSplit, TurnsRowsUpsideDownAndKeepsColumnsAndChannels) {
    // Widths are multiples of four, so rows take 12 or 36 bytes and need no BMP padding; w * h * 3
    // is then the whole pixel block.
    for (const auto &[w, h] : {std::pair{4u, 1u}, {4u, 2u}, {12u, 5u}}) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        const Picture picture = varied_picture(w, h);
        BmpHeader header;
        header.image_size = 1; // the image-size field plays no part
        bitmap *b = load(picture, header);
        ASSERT_NE(b, nullptr);
        // Keeps the record's first 54 bytes and then its pixels, to show after the split that the
        // input was not changed.
        std::vector<uint8_t> before(reinterpret_cast<uint8_t *>(b),
                                    reinterpret_cast<uint8_t *>(b) + 54);
        before.insert(before.end(), b->pixels, b->pixels + w * h * 3);

        Planes planes;
        ASSERT_EQ(planes.split(b), 0);
        for (matrix *plane : {planes.red, planes.green, planes.blue}) {
            EXPECT_EQ(plane->width, w);
            EXPECT_EQ(plane->height, h);
        }
        for (uint32_t r = 0; r < h; ++r) {
            for (uint32_t c = 0; c < w; ++c) {
                const Rgb &p = picture.at(r, c);
                ASSERT_EQ(planes.red->row_table[r][c], p.r) << r << "," << c;
                ASSERT_EQ(planes.green->row_table[r][c], p.g) << r << "," << c;
                ASSERT_EQ(planes.blue->row_table[r][c], p.b) << r << "," << c;
            }
        }
        EXPECT_EQ(0, std::memcmp(before.data(), b, 54));
        EXPECT_EQ(0, std::memcmp(before.data() + 54, b->pixels, w * h * 3));
        bitmap_free(b);
    }
}

TEST_F(PlaneSplit, EachFailedAllocationReleasesAllThreePlanes) {
    bitmap *b = load(varied_picture(4, 2));
    ASSERT_NE(b, nullptr);
    const int sites = count_allocations([&] {
        Planes p;
        ASSERT_EQ(p.split(b), 0);
    });
    // Three planes, each needing the record, row table and block that matrix_alloc allocates. The
    // bitmap was loaded before counting began, so its allocations are not among them.
    ASSERT_EQ(sites, 9);
    for (int failing = 0; failing < sites; ++failing) {
        SCOPED_TRACE(failing);
        AllocationFailure fail(failing);
        Planes planes;
        EXPECT_EQ(planes.split(b), 1);
        EXPECT_EQ(planes.red, nullptr);
        EXPECT_EQ(planes.green, nullptr);
        EXPECT_EQ(planes.blue, nullptr);
    }
    bitmap_free(b);
}

// A record made by other means than the reader, describing no pixels, gets no planes and
// its (absent) block is not read.
TEST_F(PlaneSplit, RefusesRecordsWithoutPixels) {
    for (const auto &[w, h] : {std::pair{0u, 2u}, {4u, 0u}}) {
        bitmap record{};
        // BMP stores width at offset 18 and height at 22, low byte first; sizes this small fit in
        // the first byte.
        const uint8_t le_w[4] = {uint8_t(w), 0, 0, 0};
        const uint8_t le_h[4] = {uint8_t(h), 0, 0, 0};
        std::memcpy(record.header + 18, le_w, 4);
        std::memcpy(record.header + 22, le_h, 4);
        record.pixels = nullptr;
        Planes planes;
        EXPECT_EQ(planes.split(&record), 1);
        EXPECT_EQ(planes.red, nullptr);
        EXPECT_EQ(planes.blue, nullptr);
    }
}

} // namespace
