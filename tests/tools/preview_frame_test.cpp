// preview --frame draws the overlay where a viewer sees it: a picture of the target's size,
// the overlay's opaque pixels at the rescaled point, the background through its transparent
// ones and past its edges, the overlay clipped at the frame's edges.
#include "support/temp_dir.h"
#include "tools/folder_fixture.h"
#include "tools/png_fixture.h"
#include "tools/tool_process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

using tessorin_test::Rgba;
using tessorin_test::RgbaPicture;
using tessorin_test::run_tool;
using tessorin_test::TempDir;
using testing::HasSubstr;

struct Placement {
    const char *overlay;              // a file of make_overlay_folder's, max 12 x 8
    std::vector<std::string> options; // after --frame
    uint32_t width, height;           // the frame's
    uint32_t y, x;                    // where the overlay's top-left pixel lands
};

// The frame as preview writes it, or an empty picture when preview fails; `status` is 3
// for a frame that shows nothing of the overlay.
RgbaPicture framed(const TempDir &dir, const std::string &overlay,
                   const std::vector<std::string> &options, const std::string &name,
                   int status = 0) {
    std::vector<std::string> line = {"preview", "-q", overlay, dir.file(name), "--frame"};
    line.insert(line.end(), options.begin(), options.end());
    const auto run = run_tool(line);
    EXPECT_EQ(run.status, status) << run;
    return run.status == status ? tessorin_test::read_png(dir.file(name)) : RgbaPicture();
}

// Every pixel of `frame` is the overlay's where the overlay covers it with an opaque pixel,
// else the background's.
void expect_overlay_on(const RgbaPicture &frame, const RgbaPicture &overlay,
                       const RgbaPicture &background, uint32_t y, uint32_t x) {
    uint32_t shown = 0;
    for (uint32_t row = 0; row < frame.height; ++row) {
        for (uint32_t column = 0; column < frame.width; ++column) {
            const bool covered =
                row >= y && row - y < overlay.height && column >= x && column - x < overlay.width;
            const Rgba *pixel = covered ? &overlay.at(row - y, column - x) : nullptr;
            const bool opaque = pixel != nullptr && pixel->a != 0;
            shown += opaque ? 1 : 0;
            ASSERT_EQ(frame.at(row, column), opaque ? *pixel : background.at(row, column))
                << "at " << row << "," << column;
        }
    }
    EXPECT_GT(shown, 0) << "some of the overlay is seen";
    EXPECT_LT(shown, frame.width * frame.height) << "some of the background is seen";
}

TEST(ToolPreviewFrame, DrawsTheOverlayAtItsPointOnAFrameOfTheTarget) {
    const Placement placements[] = {
        {"12x8_12x8", {}, 12, 8, 0, 0},
        // The point in maximum-resolution pixels, rescaled as the library does: 5 * 4 / 8.
        {"6x4_12x8", {"--point", "5,7"}, 6, 4, 2, 3},
        // 8 x 4 pixels (sides rounded up to multiples of 4) clipped to the target 6 x 4.
        {"6x4_12x8", {}, 6, 4, 0, 0},
        {"12x8_12x8", {"--at", "3,9", "--target", "16x10"}, 16, 10, 3, 9},
        {"12x8_12x8", {"--point", "6,6", "--max", "24x16", "--target", "20x12"}, 20, 12, 4, 5},
    };
    for (const Placement &placement : placements) {
        SCOPED_TRACE(std::string(placement.overlay) + " " +
                     testing::PrintToString(placement.options));
        const TempDir dir;
        const std::string folder = dir.file("overlay");
        tessorin_test::make_overlay_folder(folder, {"12x8", "6x4"});
        const std::string overlay = folder + "/" + placement.overlay;
        ASSERT_EQ(run_tool({"preview", "-q", overlay, dir.file("plain.png")}).status, 0);
        const RgbaPicture plain = tessorin_test::read_png(dir.file("plain.png"));

        const RgbaPicture frame = framed(dir, overlay, placement.options, "frame.png");
        ASSERT_EQ(frame.width, placement.width);
        ASSERT_EQ(frame.height, placement.height);
        // The overlay placed past the frame leaves the background alone.
        std::vector<std::string> away = {"--at", "100000,100000"};
        for (std::size_t i = 0; i + 1 < placement.options.size(); i += 2) {
            if (placement.options[i] == "--target") {
                away.insert(away.end(), {"--target", placement.options[i + 1]});
            }
        }
        const RgbaPicture background = framed(dir, overlay, away, "background.png", 3);
        expect_overlay_on(frame, plain, background, placement.y, placement.x);
    }
}

TEST(ToolPreviewFrame, ShowsAGivenBackgroundThroughTheTransparentPixels) {
    const TempDir dir;
    const std::string folder = dir.file("overlay");
    tessorin_test::make_overlay_folder(folder, {"12x8"});
    const std::string overlay = folder + "/12x8_12x8";
    ASSERT_EQ(run_tool({"preview", "-q", overlay, dir.file("plain.png")}).status, 0);
    const RgbaPicture background(14, 9, [](uint32_t row, uint32_t column) {
        return Rgba{static_cast<uint8_t>(row * 20), static_cast<uint8_t>(column * 15), 7, 255};
    });
    tessorin_test::write_png(dir.file("screen.png"), background);
    const RgbaPicture frame = framed(
        dir, overlay, {"--at", "1,2", "--target", "14x9", "--background", dir.file("screen.png")},
        "frame.png");
    ASSERT_EQ(frame.width, 14u);
    expect_overlay_on(frame, tessorin_test::read_png(dir.file("plain.png")), background, 1, 2);

    const auto wrong_size = run_tool({"preview", overlay, dir.file("other.png"), "--frame",
                                      "--background", dir.file("screen.png")});
    EXPECT_EQ(wrong_size.status, 1) << wrong_size;
    EXPECT_THAT(wrong_size.err, HasSubstr("14 x 9 pixels, not the target's 12 x 8")) << wrong_size;
}

// Options that cannot make a frame, or only one larger than preview makes, whether they or
// the file's name give its size, are refused before any file is read.
TEST(ToolPreviewFrame, RefusesOptionsThatLeaveTheFrameUnknownOrTooLarge) {
    const TempDir dir;
    const struct {
        std::vector<std::string> options;
        const char *says;
        const char *file = "picture.og"; // never read
    } cases[] = {
        {{"--point", "1,1"}, "--point needs --frame"},
        {{"--frame"}, "--frame needs the target resolution"},
        {{"--frame", "--target", "8x4", "--point", "1,1"}, "--point needs the maximum resolution"},
        {{"--frame", "--target", "8x4", "--at", "1,1", "--point", "1,1"}, "give one"},
        {{"--frame", "--target", "8193x8192"},
         "--frame: a frame of 8193 x 8192 pixels, more than preview makes (8192 x 8192)"},
        {{"--frame"},
         "a frame of 16384 x 16384 pixels, more than preview makes",
         "16384x16384_16x16"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.says);
        std::vector<std::string> line = {"preview", dir.file(c.file), dir.file("out.png")};
        line.insert(line.end(), c.options.begin(), c.options.end());
        const auto run = run_tool(line);
        EXPECT_EQ(run.status, 2) << run;
        EXPECT_THAT(run.err, HasSubstr(c.says)) << run;
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.png")));
    }
}

} // namespace

namespace {

// A frame that shows nothing of the overlay, placed past its edges, is still written, with
// a warning and the warnings' status.
TEST(ToolPreviewFrame, WarnsOfAFrameThatShowsNothingOfTheOverlay) {
    const TempDir dir;
    const std::string folder = dir.file("overlay");
    tessorin_test::make_overlay_folder(folder, {"12x8"});
    const struct {
        std::vector<std::string> options;
        int status;
        const char *said;
    } cases[] = {
        {{"--at", "9999,9999"}, 3, "warning: the frame shows nothing of the overlay: at 9999,9999"},
        {{"--at", "0,12"}, 3, "lies past the edges of the frame of 12 x 8 pixels"},
        {{"--at", "7,11"},
         3,
         "nothing of the overlay: the part of it within the frame is transparent"},
        {{"--at", "6,10"}, 0, "note: the frame shows 2 x 2 of the overlay's 12 x 8 pixels"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.options));
        std::vector<std::string> line = {"preview", folder + "/12x8_12x8", dir.file("f.png"),
                                         "--frame"};
        line.insert(line.end(), c.options.begin(), c.options.end());
        const auto run = run_tool(line);
        EXPECT_EQ(run.status, c.status) << run;
        EXPECT_THAT(run.err, HasSubstr(c.said)) << run;
        EXPECT_EQ(tessorin_test::read_png(dir.file("f.png")).width, 12u);
    }
}

// preview never writes over the overlay file it reads, whatever name the PNG gives it.
TEST(ToolPreviewFrame, RefusesAPngThatIsTheOverlayFileItself) {
    const TempDir dir;
    const std::string folder = dir.file("overlay");
    tessorin_test::make_overlay_folder(folder, {"12x8"});
    const std::string overlay = folder + "/12x8_12x8";
    const auto before = tessorin_test::read_file(overlay);
    std::filesystem::create_hard_link(overlay, dir.file("hard"));
    std::filesystem::create_symlink(overlay, dir.file("soft"));
    for (const std::string &png :
         {overlay, folder + "/./12x8_12x8", dir.file("hard"), dir.file("soft")}) {
        SCOPED_TRACE(png);
        const auto run = run_tool({"preview", overlay, png});
        EXPECT_EQ(run.status, 2) << run;
        EXPECT_THAT(run.err, HasSubstr("is the overlay file itself: preview would write over it"));
        EXPECT_EQ(tessorin_test::read_file(overlay), before);
    }
    EXPECT_EQ(run_tool({"preview", overlay, dir.file("other.png")}).status, 0);
}

} // namespace
