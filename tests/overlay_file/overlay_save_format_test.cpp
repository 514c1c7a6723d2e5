// What overlay_save puts in the file: the header and the picture's rows.
#include "tessorin.h"

#include "overlay_file/pattern_matrix.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using tessorin_test::kOverlayHeaderBytes;
using tessorin_test::PatternMatrix;
using tessorin_test::read_file;
using tessorin_test::TempDir;

// The format's own figure, stated here apart from the library's constant that every other
// test uses.
static_assert(kOverlayHeaderBytes == 78);

struct SizeCase {
    const char *what;
    uint32_t bytes_per_row;
    uint32_t rows;
    std::array<uint8_t, 4> size_fields; // bytes 6 to 9: width in pixels, then rows
};

// GoogleTest finds this by argument-dependent lookup and names a failing case by its text instead
// of dumping its bytes.
void PrintTo(const SizeCase &c, std::ostream *out) {
    *out << c.what;
}

class OverlaySaveFormat : public ::testing::TestWithParam<SizeCase> {};

TEST_P(OverlaySaveFormat, WritesTheHeaderThenTheRowsInOrder) {
    const SizeCase &c = GetParam();
    TempDir dir;
    // The row count goes first here, the reverse of the order in SizeCase.
    const PatternMatrix picture(c.rows, c.bytes_per_row);
    const std::string name = dir.file("720x576_800x600");
    ASSERT_EQ(overlay_save(picture.get(), name.c_str()), 0);

    const std::vector<uint8_t> file = read_file(name);
    const std::vector<uint8_t> block = picture.bytes();
    // Must hold before the comparisons below, which step through the file by iterator and would
    // run past the end of a shorter one.
    ASSERT_EQ(file.size(), kOverlayHeaderBytes + block.size());
    const auto [w0, w1, h0, h1] = c.size_fields;
    std::vector<uint8_t> header = {0x6F, 0x67, 0x32, 0x30, 0x02, 0x10, w0,
                                   w1,   h0,   h1,   0xFF, 0xFF, 0x01};
    // The 13 bytes listed are followed by 65 zeros, making up the 78 of the header.
    header.resize(kOverlayHeaderBytes, 0);
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + kOverlayHeaderBytes), header);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), file.begin() + kOverlayHeaderBytes))
        << "the picture's bytes differ from the file's";
}

// A pixel takes two bytes and each size is stored low byte first: 1440 bytes per row give 720
// pixels, 0x02D0, written as D0 02. An odd last byte adds no pixel to the width, so 17 gives 8,
// yet it is still saved with its row. 65535 is the largest value a 16-bit field holds, and 131071
// bytes still round down to it.
INSTANTIATE_TEST_SUITE_P(
    Sizes, OverlaySaveFormat,
    ::testing::Values(
        SizeCase{"8 x 2 pixels", 16, 2, {0x08, 0x00, 0x02, 0x00}},
        SizeCase{"720 x 576 pixels", 1440, 576, {0xD0, 0x02, 0x40, 0x02}},
        SizeCase{"odd row length: pixels rounded down", 17, 1, {0x08, 0x00, 0x01, 0x00}},
        SizeCase{"65535 pixels wide", 131070, 1, {0xFF, 0xFF, 0x01, 0x00}},
        SizeCase{"65535 pixels wide, odd row length", 131071, 1, {0xFF, 0xFF, 0x01, 0x00}},
        SizeCase{"65535 rows", 2, 65535, {0x01, 0x00, 0xFF, 0xFF}}));

// The new file is 78 + 32 = 110 bytes, so any of the older 5000 left behind would show as a tail.
TEST(OverlaySave, ReplacesALongerFileWhole) {
    TempDir dir;
    const std::string name = dir.file("720x576_800x600");
    tessorin_test::write_file(name, std::vector<uint8_t>(5000, 0xEE));
    const PatternMatrix picture(2, 16);

    ASSERT_EQ(overlay_save(picture.get(), name.c_str()), 0);

    EXPECT_TRUE(tessorin_test::holds_overlay_of(name, picture));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"720x576_800x600"});
}

} // namespace
