// import reads PNGs of every layout as the same 8-bit colours and writes the one kind of
// bitmap the library accepts: 24-bit, bottom-up, blue green red, nothing after the pixels.
#include "support/temp_dir.h"
#include "tools/png_fixture.h"
#include "tools/tool_process.h"

#include "tessorin.h"

#include <gtest/gtest.h>

namespace {

using tessorin_test::PngLayout;
using tessorin_test::Rgba;
using tessorin_test::RgbaPicture;
using tessorin_test::run_tool;
using tessorin_test::TempDir;

constexpr uint32_t kWidth = 8;
constexpr uint32_t kHeight = 3;
constexpr Rgba kKey{0x00, 0xFF, 0x00, 255}; // --key 00ff00, no grey

// Greys, so that the grey layouts can hold the picture too; two pixels are transparent.
Rgba grey_picture(uint32_t row, uint32_t column) {
    const auto v = static_cast<uint8_t>(20 + 25 * column + 7 * row);
    const bool transparent = (row == 1 && column == 2) || (row == 2 && column == 5);
    return {v, v, v, static_cast<uint8_t>(transparent ? 100 : 255)};
}

struct Layout {
    PngLayout layout;
    const char *name;
    bool has_alpha; // false: the file drops alpha, and every pixel is opaque
};

const Layout kLayouts[] = {
    {PngLayout::rgba, "RGBA", true},
    {PngLayout::rgb, "RGB", false},
    {PngLayout::grey, "grey", false},
    {PngLayout::grey_alpha, "grey and alpha", true},
    {PngLayout::palette, "palette with tRNS", true},
};

// The pixel at (row, column), counted from the top, of a loaded bitmap.
Rgba bitmap_pixel(const bitmap &b, uint32_t row, uint32_t column) {
    const uint8_t *p = b.pixels + ((kHeight - 1 - row) * kWidth + column) * 3;
    return {p[2], p[1], p[0], 255};
}

TEST(ToolImport, ReadsEveryPngLayoutAsTheSameColours) {
    const RgbaPicture picture(kWidth, kHeight, grey_picture);
    for (const Layout &layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        const TempDir dir;
        write_png(dir.file("in.png"), picture, layout.layout);
        const auto run =
            run_tool({"import", dir.file("in.png"), dir.file("ovl"), "--key", "00ff00"});
        ASSERT_EQ(run.status, 0) << run;

        const std::string bmp_path = dir.file("ovl") + "/bmp";
        EXPECT_EQ(tessorin_test::read_file(bmp_path).size(), 54u + kWidth * kHeight * 3);
        bitmap *b = nullptr;
        ASSERT_EQ(bitmap_load(bmp_path.c_str(), &b), 0);
        for (uint32_t row = 0; row < kHeight; ++row) {
            for (uint32_t column = 0; column < kWidth; ++column) {
                Rgba want = picture.at(row, column);
                want = layout.has_alpha && want.a < 128 ? kKey : Rgba{want.r, want.g, want.b, 255};
                EXPECT_EQ(bitmap_pixel(*b, row, column), want) << "at " << row << ", " << column;
            }
        }
        bitmap_free(b);
    }
}

} // namespace
