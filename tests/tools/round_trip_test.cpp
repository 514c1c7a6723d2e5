// A picture through the whole tool: import with a key, render, preview; the preview must
// show the source's nearest-neighbour samples, transparent exactly where keyed or outside.
#include "support/temp_dir.h"
#include "tools/png_fixture.h"
#include "tools/tool_process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

namespace {

using tessorin_test::read_file;
using tessorin_test::Rgba;
using tessorin_test::RgbaPicture;
using tessorin_test::run_tool;
using tessorin_test::TempDir;
using testing::HasSubstr;

// 10 columns: not a multiple of 4, so the import pads two key-coloured columns on the right.
constexpr uint32_t kWidth = 10;
constexpr uint32_t kHeight = 5;
constexpr Rgba kKey{0xFF, 0x00, 0xFF, 255};

// The library's conversion rounds luma and chroma down and the preview's inverse rounds
// to nearest: together at most 1 (luma) + 1.772 x 1 (chroma) + 0.5 per channel, so 3.
constexpr int kTolerance = 3;

// Both pixels of a column pair have the same chroma: the right one is the left one plus a
// grey step, which leaves Cb as it is and moves Cr by 24/1024 at most. So the preview
// differs from the source by the rounding of the conversion alone, not by the averaging
// of chroma within a pair, while the two lumas of a pair differ. Some pairs are
// transparent or opaque key colour.
Rgba source_colour(uint32_t row, uint32_t column) {
    const uint32_t pair = column / 2;
    const uint8_t step = column % 2 == 0 ? 0 : 24;
    uint8_t alpha = 255;
    if (row == 1 && pair == 2) {
        alpha = 0;
    } else if (row == 3 && pair == 0) {
        alpha = 127; // just below half: keyed
    } else if (row == 2 && pair == 3) {
        alpha = 128; // half: opaque
    } else if (row == 4 && pair == 1) {
        return kKey; // opaque, but the key colour itself
    }
    return {static_cast<uint8_t>(30 + 40 * pair + step), static_cast<uint8_t>(40 + 30 * row + step),
            static_cast<uint8_t>(190 - 30 * pair + step), alpha};
}

bool keyed(const Rgba &pixel) {
    return pixel.a < 128 || (pixel.r == kKey.r && pixel.g == kKey.g && pixel.b == kKey.b);
}

struct Render {
    const char *max; // --max
    uint32_t max_width, max_height;
    const char *target; // --target
    uint32_t target_width, target_height;
    const char *overlay_name;
    uint32_t out_width, out_height; // rounded up to multiples of 4
    const char *point;              // --point 4,6 rescaled
};

// Steps of exactly 1, 2 and 0.5 make every sample position exact, so the source pixel of
// an output pixel is the integer quotient below.
const Render kRenders[] = {
    // Steps 1: the padded picture as it is, and rows 5 to 7 outside it.
    {"12x5", 12, 5, "12x5", 12, 5, "12x5_12x5", 12, 8, "4,6 -> 4,6"},
    // Vertical step 2 (every other row; row 3 lies outside), horizontal step 0.5.
    {"12x10", 12, 10, "24x5", 24, 5, "24x5_12x10", 24, 4, "4,6 -> 2,12"},
};

void expect_samples_of(const RgbaPicture &preview, const RgbaPicture &source, const Render &r) {
    for (uint32_t row = 0; row < preview.height; ++row) {
        for (uint32_t column = 0; column < preview.width; ++column) {
            const uint32_t source_row = row * r.max_height / r.target_height;
            const uint32_t source_column = column * r.max_width / r.target_width;
            const Rgba &got = preview.at(row, column);
            SCOPED_TRACE(testing::Message() << "output (" << row << ", " << column << ") from ("
                                            << source_row << ", " << source_column << ") " << got);
            if (source_row >= kHeight || source_column >= kWidth ||
                keyed(source.at(source_row, source_column))) {
                EXPECT_EQ(got.a, 0);
                continue;
            }
            const Rgba &want = source.at(source_row, source_column);
            EXPECT_EQ(got.a, 255);
            EXPECT_LE(std::abs(got.r - want.r), kTolerance);
            EXPECT_LE(std::abs(got.g - want.g), kTolerance);
            EXPECT_LE(std::abs(got.b - want.b), kTolerance);
        }
    }
}

std::set<std::string> names_in(const std::string &folder) {
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

std::string text_of(const std::string &path) {
    const auto bytes = read_file(path);
    return {bytes.begin(), bytes.end()};
}

TEST(ToolRoundTrip, PreviewShowsTheNearestSamplesAndTheKeyedAndOutsidePixelsTransparent) {
    const RgbaPicture source(kWidth, kHeight, source_colour);
    for (const Render &r : kRenders) {
        SCOPED_TRACE(testing::Message() << "--max " << r.max << " --target " << r.target);
        const TempDir dir;
        const std::string folder = dir.file("overlay");
        write_png(dir.file("source.png"), source);
        const auto imported = run_tool({"import", dir.file("source.png"), folder, "--key", "FF00ff",
                                        "--allow-key-in-picture"});
        ASSERT_EQ(imported.status, 0) << imported;
        EXPECT_THAT(imported.out, HasSubstr("; 2 columns of key padding, 10 transparent pixels)"))
            << imported;
        EXPECT_THAT(imported.err, HasSubstr("note: 2 opaque pixels have the key colour ff00ff"))
            << imported;
        EXPECT_EQ(text_of(folder + "/pal"), "ff00ff\n");

        const std::vector<std::string> render = {"render", folder, "--target", r.target,
                                                 "--max",  r.max,  "--point",  "4,6"};
        const auto built = run_tool(render);
        ASSERT_EQ(built.status, 0) << built;
        const std::string overlay = folder + "/" + r.overlay_name;
        EXPECT_THAT(built.out, HasSubstr("overlay  " + overlay + "\n")) << built;
        EXPECT_THAT(built.out, HasSubstr("built now")) << built;
        EXPECT_THAT(built.out, HasSubstr(std::string("point    ") + r.point)) << built;

        const auto preview = run_tool({"preview", overlay, dir.file("preview.png")});
        ASSERT_EQ(preview.status, 0) << preview;
        const RgbaPicture shown = tessorin_test::read_png(dir.file("preview.png"));
        ASSERT_EQ(shown.width, r.out_width);
        ASSERT_EQ(shown.height, r.out_height);
        expect_samples_of(shown, source, r);

        const auto info = run_tool({"info", overlay});
        EXPECT_EQ(info.status, 0) << info;
        EXPECT_THAT(info.out, HasSubstr(": matches")) << info;
    }
}

// The overlay file answers a repeated request: the second render says so, and a new
// import (whose bitmap the old overlay no longer shows) removes it, so the next render
// builds again. Without a key the old "pal" goes too.
TEST(ToolRoundTrip, RepeatedRenderIsACacheHitUntilTheNextImport) {
    const TempDir dir;
    const std::string folder = dir.file("overlay");
    write_png(dir.file("source.png"), RgbaPicture(kWidth, kHeight, source_colour));
    write_png(dir.file("plain.png"), RgbaPicture(8, 4, [](uint32_t, uint32_t) {
                  return Rgba{10, 200, 30, 255};
              }));
    const std::vector<std::string> render = {"render", folder, "--target", "8x4", "--max", "12x5"};
    ASSERT_EQ(run_tool({"import", dir.file("source.png"), folder, "--key", "ff00ff",
                        "--allow-key-in-picture"})
                  .status,
              0);

    EXPECT_THAT(run_tool(render).out, HasSubstr("built now"));
    const auto again = run_tool(render);
    EXPECT_EQ(again.status, 0) << again;
    EXPECT_THAT(again.out, HasSubstr("already there (cache hit")) << again;

    const auto reimported = run_tool({"import", dir.file("plain.png"), folder});
    ASSERT_EQ(reimported.status, 0) << reimported;
    EXPECT_EQ(names_in(folder), std::set<std::string>{"bmp"});
    EXPECT_THAT(run_tool(render).out, HasSubstr("built now"));
}

} // namespace
