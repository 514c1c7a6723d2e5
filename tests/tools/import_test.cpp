// import reads PNGs of every layout as the same 8-bit colours and writes the one kind of
// bitmap the library accepts: 24-bit, bottom-up, blue green red, nothing after the pixels;
// it keys transparent pixels with a colour of no chroma that the picture does not use,
// unless told another key or none.
#include "support/temp_dir.h"
#include "tools/png_fixture.h"
#include "tools/tool_process.h"

#include "tessorin.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace {

using tessorin_test::PngLayout;
using tessorin_test::Rgba;
using tessorin_test::RgbaPicture;
using tessorin_test::run_tool;
using tessorin_test::TempDir;
using testing::HasSubstr;
using testing::Not;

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

// 160 x 1: the greys 0 to 100 and 200 to 255, then three transparent pixels. The grey
// farthest from every colour of the picture is 150 (96), 50 levels from both ends.
Rgba gap_picture(uint32_t, uint32_t column) {
    const auto v = static_cast<uint8_t>(column <= 100 ? column : column + 99);
    return column < 157 ? Rgba{v, v, v, 255} : Rgba{1, 2, 3, 0};
}

// 260 x 1: every grey, then four transparent pixels.
Rgba ramp_picture(uint32_t, uint32_t column) {
    const auto v = static_cast<uint8_t>(column);
    return column < 256 ? Rgba{v, v, v, 255} : Rgba{1, 2, 3, 0};
}

std::optional<std::string> key_file(const std::string &folder) {
    if (!std::filesystem::exists(folder + "/pal")) {
        return std::nullopt;
    }
    const auto bytes = tessorin_test::read_file(folder + "/pal");
    return std::string(bytes.begin(), bytes.end());
}

struct KeyCase {
    const char *name;
    std::vector<std::string> options;
    std::optional<std::string> pal;
    std::string said;
    std::string not_said;
};

TEST(ToolImport, KeysWithAnUnusedGreyUnlessToldOtherwise) {
    const KeyCase cases[] = {
        {"transparent pixels, no --key",
         {},
         "969696\n",
         "key 969696 chosen automatically: a grey that the picture does not use",
         "warning"},
        {"--key auto", {"--key", "auto"}, "969696\n", "key 969696 chosen automatically", "warning"},
        {"a key of strong chroma",
         {"--key", "ff00ff"},
         "ff00ff\n",
         "warning: key ff00ff has strong chroma",
         "chosen"},
        {"a grey key", {"--key", "808080"}, "808080\n", "wrote", "warning"},
        {"--opaque", {"--opaque"}, std::nullopt, "(160 x 1, 24-bit; no key)", "pal"},
    };
    const RgbaPicture picture(160, 1, gap_picture);
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir dir;
        write_png(dir.file("in.png"), picture);
        std::vector<std::string> import = {"import", dir.file("in.png"), dir.file("ovl")};
        import.insert(import.end(), c.options.begin(), c.options.end());
        const auto run = run_tool(import);
        ASSERT_EQ(run.status, 0) << run;
        EXPECT_EQ(key_file(dir.file("ovl")), c.pal);
        EXPECT_THAT(run.out, HasSubstr(c.said)) << run;
        EXPECT_THAT(run.out, Not(HasSubstr(c.not_said))) << run;
        EXPECT_THAT(run.out, HasSubstr("created folder " + dir.file("ovl") + "\n")) << run;
        const auto again = run_tool(import);
        EXPECT_THAT(again.out, Not(HasSubstr("created folder"))) << again;
    }
}

// With every grey in use the key is a colour next to a grey: of all the colours that are
// not grey, those have the least chroma.
TEST(ToolImport, WithEveryGreyUsedKeysWithTheUnusedColourOfLeastChroma) {
    const TempDir dir;
    write_png(dir.file("in.png"), RgbaPicture(260, 1, ramp_picture));
    const auto run = run_tool({"import", dir.file("in.png"), dir.file("ovl")});
    ASSERT_EQ(run.status, 0) << run;
    EXPECT_THAT(run.out, HasSubstr("every grey is used, so the unused colour of least chroma"));
    const auto pal = key_file(dir.file("ovl"));
    ASSERT_TRUE(pal.has_value());
    const unsigned key = std::stoul(*pal, nullptr, 16);
    const int r = key >> 16, g = (key >> 8) & 255, b = key & 255;
    EXPECT_FALSE(r == g && g == b) << *pal;
    EXPECT_LE(std::max({r, g, b}) - std::min({r, g, b}), 1) << *pal;
}

} // namespace
