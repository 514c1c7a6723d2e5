// What every command of the tool does alike: where it says what, its exit statuses, -q,
// and "-" for standard input and output.
#include "png_fixture.h"
#include "tool_process.h"

#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

using tessorin_test::read_png;
using tessorin_test::Rgba;
using tessorin_test::RgbaPicture;
using tessorin_test::run_tool;
using tessorin_test::TempDir;
using tessorin_test::write_png;
using tessorin_test::write_text;
using testing::HasSubstr;
using testing::Not;

// Opaque on the left, transparent on the right.
Rgba half_transparent(uint32_t, uint32_t column) {
    return column < 4 ? Rgba{200, 30, 40, 255} : Rgba{0, 0, 0, 0};
}

// A command line in error is refused with 2 before the picture is read: the file given
// here is no PNG at all.
TEST(ToolConventions, UsageErrorsExit2BeforeAnyPictureIsDecoded) {
    const TempDir dir;
    write_text(dir.file("not.png"), "not a picture");
    const std::vector<std::vector<std::string>> lines = {
        {"--key", "zz0000"},
        {"--key", "ff00ff", "--opaque"},
        {"--allow-key-in-picture"},
        {"--max", "0x10"},
        {"-q", "-v"},
    };
    for (const auto &options : lines) {
        std::vector<std::string> import = {"import", dir.file("not.png"), dir.file("ovl")};
        import.insert(import.end(), options.begin(), options.end());
        const auto run = run_tool(import);
        EXPECT_EQ(run.status, 2) << run;
        EXPECT_THAT(run.err, Not(HasSubstr("PNG"))) << run;
    }
}

// Warnings and notes go to stderr, so that stdout holds the results alone; -q keeps
// stderr for errors and stdout for results.
TEST(ToolConventions, QuietLeavesResultsAndErrorsOnly) {
    const TempDir dir;
    write_png(dir.file("in.png"), RgbaPicture(8, 4, half_transparent));
    const std::string folder = dir.file("ovl");
    const auto loud = run_tool({"import", dir.file("in.png"), folder, "--key", "ff00ff"});
    ASSERT_EQ(loud.status, 0) << loud;
    EXPECT_THAT(loud.err, HasSubstr("tessorin-tool: warning: key ff00ff has strong chroma"));
    EXPECT_THAT(loud.out, HasSubstr("wrote "));

    const auto quiet = run_tool({"import", "-q", dir.file("in.png"), folder, "--key", "ff00ff"});
    EXPECT_EQ(quiet.status, 0) << quiet;
    EXPECT_EQ(quiet.out + quiet.err, "") << quiet;

    const auto render = run_tool({"render", folder, "--target", "8x4", "--max", "8x4", "-q"});
    EXPECT_EQ(render.status, 0) << render;
    EXPECT_THAT(render.out, HasSubstr("result   0")) << render;
    const auto check = run_tool({"check", "--quiet", folder});
    EXPECT_EQ(check.status, 3) << check; // the key's chroma
    EXPECT_THAT(check.out, Not(HasSubstr("ok "))) << check;
    EXPECT_THAT(check.out, HasSubstr("warning  " + folder + "/pal")) << check;
    for (const std::string command : {"info", "preview"}) {
        std::vector<std::string> line = {command, folder + "/8x4_8x4", "-q"};
        if (command == "preview") {
            line.push_back(dir.file("shown.png"));
        }
        const auto run = run_tool(line);
        EXPECT_EQ(run.status, 0) << run;
        EXPECT_EQ(run.err, "") << run;
    }
}

// "-" reads the picture from standard input and writes the preview to standard output.
TEST(ToolConventions, DashIsStandardInputForImportAndStandardOutputForPreview) {
    const TempDir dir;
    write_png(dir.file("in.png"), RgbaPicture(8, 4, half_transparent));
    const std::string tool = TESSORIN_TOOL_PATH;
    const std::string folder = dir.file("ovl");
    const std::string import = tool + " import -q - " + folder + " < " + dir.file("in.png");
    ASSERT_EQ(std::system(import.c_str()), 0);
    ASSERT_EQ(run_tool({"render", "-q", folder, "--target", "8x4", "--max", "8x4"}).status, 0);
    const std::string preview =
        tool + " preview " + folder + "/8x4_8x4 - > " + dir.file("shown.png");
    ASSERT_EQ(std::system(preview.c_str()), 0);
    const RgbaPicture shown = read_png(dir.file("shown.png"));
    EXPECT_EQ(shown.width, 8u);
    EXPECT_EQ(shown.at(0, 0).a, 255);
    EXPECT_EQ(shown.at(0, 7).a, 0);
}

// Sizes the author did not mean: import refuses a picture larger than the display, and
// render warns of an overlay larger than its target, with the warnings' exit status.
TEST(ToolConventions, SaysWhenAPictureIsLargerThanTheDisplay) {
    const TempDir dir;
    write_png(dir.file("in.png"), RgbaPicture(16, 8, half_transparent));
    const std::string folder = dir.file("ovl");
    const auto refused = run_tool({"import", dir.file("in.png"), folder, "--max", "12x8"});
    EXPECT_EQ(refused.status, 1) << refused;
    EXPECT_THAT(refused.err,
                HasSubstr("16 x 8 pixels is larger than the maximum resolution 12 x 8"));
    EXPECT_FALSE(std::filesystem::exists(folder));

    ASSERT_EQ(run_tool({"import", dir.file("in.png"), folder, "--max", "16x8"}).status, 0);
    const auto large = run_tool({"render", folder, "--target", "6x4", "--max", "8x4"});
    EXPECT_EQ(large.status, 3) << large;
    EXPECT_THAT(large.err, HasSubstr("warning: " + folder +
                                     "/6x4_8x4: 12 x 8 pixels, larger than its target 6 x 4"))
        << large;
    const auto rounded = run_tool({"render", folder, "--target", "14x6", "--max", "16x8"});
    EXPECT_EQ(rounded.status, 0) << rounded;
    EXPECT_THAT(rounded.out, HasSubstr("16 x 8 pixels (not the target 14 x 6: sizes are rounded"));
    EXPECT_EQ(rounded.err, "") << rounded;
}

} // namespace
