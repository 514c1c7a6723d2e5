// import reads PNGs of every layout as the same 8-bit colours and writes the one kind of
// bitmap the library accepts: 24-bit, bottom-up, blue green red, nothing after the pixels;
// it keys transparent pixels with a colour of no chroma that the picture does not use,
// unless told another key or none.
#include "support/temp_dir.h"
#include "tools/imported_folder.h"
#include "tools/png_fixture.h"
#include "tools/tool_process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

namespace {

using tessorin_test::key_file;
using tessorin_test::PngLayout;
using tessorin_test::read_imported_bitmap;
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

TEST(ToolImport, ReadsEveryPngLayoutAsTheSameColours) {
    const RgbaPicture picture(kWidth, kHeight, grey_picture);
    for (const Layout &layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        const TempDir dir;
        write_png(dir.file("in.png"), picture, layout.layout);
        const auto run =
            run_tool({"import", dir.file("in.png"), dir.file("ovl"), "--key", "00ff00"});
        ASSERT_EQ(run.status, 0) << run;

        EXPECT_EQ(tessorin_test::read_file(dir.file("ovl") + "/bmp").size(),
                  54u + kWidth * kHeight * 3);
        const RgbaPicture written = read_imported_bitmap(dir.file("ovl"));
        ASSERT_EQ(written.width, kWidth);
        ASSERT_EQ(written.height, kHeight);
        for (uint32_t row = 0; row < kHeight; ++row) {
            for (uint32_t column = 0; column < kWidth; ++column) {
                Rgba want = picture.at(row, column);
                want = layout.has_alpha && want.a < 128 ? kKey : Rgba{want.r, want.g, want.b, 255};
                EXPECT_EQ(written.at(row, column), want) << "at " << row << ", " << column;
            }
        }
    }
}

// 160 x 1: the greys 0 to 100 and 200 to 255, then three transparent pixels. The grey
// farthest from every colour of the picture is 150 (96), 50 levels from both ends.
Rgba gap_picture(uint32_t, uint32_t column) {
    const auto v = static_cast<uint8_t>(column <= 100 ? column : column + 99);
    return column < 157 ? Rgba{v, v, v, 255} : Rgba{1, 2, 3, 0};
}

// The gap picture with its first transparent pixel replaced by `pixel`.
RgbaPicture gap_picture_with(Rgba pixel) {
    RgbaPicture picture(160, 1, gap_picture);
    picture.pixels[157] = pixel;
    return picture;
}

// 260 x 1: every grey, then four transparent pixels.
Rgba ramp_picture(uint32_t, uint32_t column) {
    const auto v = static_cast<uint8_t>(column);
    return column < 256 ? Rgba{v, v, v, 255} : Rgba{1, 2, 3, 0};
}

struct KeyCase {
    const char *name;
    std::vector<std::string> options;
    std::optional<std::string> pal;
    std::string said; // a note or a warning on stderr, else on stdout
    std::string not_said;
};

TEST(ToolImport, KeysWithAnUnusedGreyUnlessToldOtherwise) {
    const KeyCase cases[] = {
        {"transparent pixels, no --key",
         {},
         "969696\n",
         "note: key 969696 chosen automatically: a grey that the picture does not use",
         "warning"},
        {"--key auto",
         {"--key", "auto"},
         "969696\n",
         "note: key 969696 chosen automatically",
         "warning"},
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
        const bool diagnosis = c.said.starts_with("note") || c.said.starts_with("warning");
        EXPECT_THAT(diagnosis ? run.err : run.out, HasSubstr(c.said)) << run;
        EXPECT_THAT(run.out + run.err, Not(HasSubstr(c.not_said))) << run;
        EXPECT_THAT(run.out, Not(HasSubstr("warning"))) << run;
        // No pixel has alpha 1 to 254: there is nothing to say of them.
        EXPECT_THAT(run.out, Not(HasSubstr("partly transparent"))) << run;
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
    EXPECT_THAT(run.err, HasSubstr("every grey is used, so the unused colour of least chroma"));
    const auto pal = key_file(dir.file("ovl"));
    ASSERT_TRUE(pal.has_value());
    const Rgba key = tessorin_test::key_pixel(*pal);
    const int r = key.r, g = key.g, b = key.b;
    EXPECT_FALSE(r == g && g == b) << *pal;
    EXPECT_LE(std::max({r, g, b}) - std::min({r, g, b}), 1) << *pal;
}

// The key is chosen among the colours that the opaque pixels have in the bitmap, after the
// threshold and the flattening: the grey 150 that the picture's own colours leave free is
// taken only while no pixel ends up with it.
TEST(ToolImport, TheAutomaticKeyIsNoColourThatAnOpaquePixelEndsUpWith) {
    struct Case {
        const char *name;
        Rgba pixel;
        std::vector<std::string> options;
        bool grey_150_free;
        long transparent;
    };
    const Case cases[] = {
        {"150 below the threshold", {150, 150, 150, 100}, {}, true, 3},
        {"150 above a given threshold", {150, 150, 150, 100}, {"--threshold", "100"}, false, 2},
        {"200 at half alpha", {200, 200, 200, 128}, {}, true, 2},
        {"200 at half alpha flattened over 100 is 150",
         {200, 200, 200, 128},
         {"--flatten", "646464"},
         false,
         2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir dir;
        write_png(dir.file("in.png"), gap_picture_with(c.pixel));
        std::vector<std::string> import = {"import", dir.file("in.png"), dir.file("ovl")};
        import.insert(import.end(), c.options.begin(), c.options.end());
        const auto run = run_tool(import);
        ASSERT_EQ(run.status, 0) << run;
        const auto pal = key_file(dir.file("ovl"));
        ASSERT_TRUE(pal.has_value()) << run;
        EXPECT_EQ(*pal == "969696\n", c.grey_150_free) << *pal;
        // Exactly the transparent pixels have the key colour.
        const RgbaPicture written = read_imported_bitmap(dir.file("ovl"));
        EXPECT_EQ(std::count(written.pixels.begin(), written.pixels.end(),
                             tessorin_test::key_pixel(*pal)),
                  c.transparent)
            << *pal;
    }
}

// A key that opaque pixels have, in the source or after flattening, would erase them: the
// import fails and writes nothing, unless the author says that this is meant.
TEST(ToolImport, AKeyThatOpaquePixelsHaveIsRefusedUnlessAllowed) {
    struct Case {
        std::vector<std::string> options;
        int status;
        std::string said; // on stderr
    };
    const Case cases[] = {
        {{"--key", "c8c8c8"}, 1, "2 opaque pixels have the key colour c8c8c8 and would become"},
        {{"--key", "969696", "--flatten", "646464"},
         1,
         "1 opaque pixel has the key colour 969696 and would become"},
        {{"--key", "c8c8c8", "--allow-key-in-picture"},
         0,
         "note: 2 opaque pixels have the key colour c8c8c8 and are transparent too"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.options));
        const TempDir dir;
        write_png(dir.file("in.png"), gap_picture_with({200, 200, 200, 128}));
        std::vector<std::string> import = {"import", dir.file("in.png"), dir.file("ovl")};
        import.insert(import.end(), c.options.begin(), c.options.end());
        const auto run = run_tool(import);
        EXPECT_EQ(run.status, c.status) << run;
        EXPECT_THAT(run.err, HasSubstr(c.said)) << run;
        EXPECT_EQ(std::filesystem::exists(dir.file("ovl")), c.status == 0) << run;
    }
}

} // namespace
