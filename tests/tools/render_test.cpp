// render prepares several targets at once and says each overlay's real size; when the
// request gives -5 it says why with check's own diagnosis of the bitmap, and a cache hit
// on a broken overlay file is reported, not passed off as success.
#include "support/bmp_file.h"
#include "support/temp_dir.h"
#include "tools/folder_fixture.h"
#include "tools/tool_process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>

namespace {

using tessorin_test::make_overlay_folder;
using tessorin_test::read_file;
using tessorin_test::run_tool;
using tessorin_test::TempDir;
using tessorin_test::write_file;
using testing::HasSubstr;

// The first target equals the maximum, so its "point" line follows "result" directly, with no
// "size" line between. The second is not a multiple of 4 either way: 9 rounds up to 12 and 5 to 8,
// so an overlay of 12 x 8 pixels is stored under the name 9x5_12x8. The capital X in "9X5" is
// accepted and comes out in lower case in the file name.
TEST(ToolRender, BuildsEveryTargetAndSaysTheRealSize) {
    const TempDir dir;
    const std::string folder = dir.file("overlay");
    make_overlay_folder(folder, {});
    const auto run =
        run_tool({"render", folder, "--max", "12x8", "--target", "12x8", "--target", "9X5"});
    ASSERT_EQ(run.status, 0) << run;
    EXPECT_THAT(run.out, HasSubstr("overlay  " + folder +
                                   "/12x8_12x8\nstatus   built now\n"
                                   "result   0 (overlay ready)\npoint    "))
        << run;
    EXPECT_THAT(run.out, HasSubstr("overlay  " + folder +
                                   "/9x5_12x8\nstatus   built now\n"
                                   "result   0 (overlay ready)\nsize     12 x 8 pixels (not the "
                                   "target 9 x 5: sizes are rounded up to multiples of 4)\n"))
        << run;
    EXPECT_EQ(run_tool({"check", folder}).status, 0) << "both as the library builds them";
}

// The line of check's output about `file`.
std::string check_line(const std::string &folder, const std::string &file) {
    // Runs check over the whole folder and ignores its exit status, since callers use this on
    // folders that are broken on purpose. The space before the path and the ": " after it keep a
    // longer path from matching.
    std::istringstream out(run_tool({"check", folder}).out);
    for (std::string line; std::getline(out, line);) {
        if (line.find(" " + file + ": ") != std::string::npos) {
            return line;
        }
    }
    // This text still contains the path, so a caller that searches the result for the folder finds
    // it, and the failed comparison then shows what was missing.
    return "(no line about " + file + ")";
}

TEST(ToolRender, SaysWhyTheRequestGaveMinusFiveAsCheckDoes) {
    tessorin_test::BmpHeader compressed;
    compressed.compression = 1;
    // Three ways to break the bitmap: no file at all, a header whose compression field is 1, and a
    // file cut 3 bytes short. Each gets a fresh folder below, so one fault can't hide another.
    const std::function<void(const std::string &)> breaks[] = {
        [](const std::string &bmp) { std::filesystem::remove(bmp); },
        [&](const std::string &bmp) {
            write_bmp(bmp, tessorin_test::folder_picture(), compressed);
        },
        [](const std::string &bmp) {
            auto bytes = read_file(bmp);
            bytes.resize(bytes.size() - 3);
            write_file(bmp, bytes);
        },
    };
    for (const auto &breaking : breaks) {
        const TempDir dir;
        const std::string folder = dir.file("overlay");
        make_overlay_folder(folder, {});
        breaking(folder + "/bmp");
        const auto run = run_tool({"render", folder, "--max", "12x8", "--target", "6x4"});
        EXPECT_EQ(run.status, 1) << run;
        // Check's finding, without its label: the line's own label says what it is.
        const std::string finding = check_line(folder, folder + "/bmp");
        // Cutting at the folder's path drops what check prints before it. The newlines at both
        // ends make the whole "why" line match, not just a part of it.
        EXPECT_THAT(run.out, HasSubstr("\nwhy      " + finding.substr(finding.find(folder)) + "\n"))
            << run;
    }
}

TEST(ToolRender, ReportsACacheHitOnABrokenOverlayFile) {
    const TempDir dir;
    const std::string folder = dir.file("overlay");
    make_overlay_folder(folder, {"12x8"});
    const std::string overlay = folder + "/12x8_12x8";
    auto bytes = read_file(overlay);
    // Flipping one bit always changes the byte and keeps the file's length, so the overlay is
    // still found under its name but its content is wrong.
    bytes[100] ^= 1;
    write_file(overlay, bytes);
    const auto run = run_tool({"render", folder, "--max", "12x8", "--target", "12x8"});
    EXPECT_EQ(run.status, 1) << run;
    EXPECT_THAT(run.out, HasSubstr("status   already there")) << run;
    // The expected line comes from a check run after render, so it describes the file as render
    // left it.
    EXPECT_THAT(run.out, HasSubstr("\ncheck    " + check_line(folder, overlay) + "\n")) << run;
    EXPECT_THAT(run.err, HasSubstr("serves a broken or stale overlay file for 12 x 8")) << run;
}

TEST(ToolHelp, HelpIsTheSameAsTheHelpOption) {
    const auto overview = run_tool({"--help"});
    EXPECT_EQ(overview.status, 0) << overview;
    EXPECT_THAT(overview.out, HasSubstr("\n       tessorin-tool help [COMMAND]\n"
                                        "       tessorin-tool --version\n"))
        << overview;
    // The first element spells out its type because a bare braced list has none to deduce the
    // others from.
    for (const std::vector<std::string> &words :
         {std::vector<std::string>{"help"}, {"help", "--help"}, {"help", "help"}, {"-h"}}) {
        const auto run = run_tool(words);
        EXPECT_EQ(run.status, 0) << run;
        EXPECT_EQ(run.out, overview.out) << testing::PrintToString(words);
    }
    const auto help = run_tool({"help", "check"});
    EXPECT_EQ(help.status, 0) << help;
    EXPECT_EQ(help.out, run_tool({"check", "--help"}).out);
    EXPECT_THAT(help.out, HasSubstr("Exit status: 0 clean")) << help;
}

TEST(ToolHelp, VersionIsTheProjectVersion) {
    const auto run = run_tool({"--version"});
    EXPECT_EQ(run.status, 0) << run;
    // The version macro must expand to a string literal, as it is joined to its neighbours at
    // compile time.
    EXPECT_EQ(run.out, "tessorin-tool (libtessorin) " TESSORIN_PROJECT_VERSION "\n") << run;
}

} // namespace

namespace {

// A fleet's resolutions, one a line in a file, render as --target gives them; a line that
// is no size is named with its number.
TEST(ToolRender, TakesTheTargetsOfAFleetFromAFile) {
    const TempDir dir;
    const std::string folder = dir.file("overlay");
    make_overlay_folder(folder, {});
    // Covers a comment line, a blank line, leading spaces, a comment after a size and a carriage
    // return before the newline.
    tessorin_test::write_text(dir.file("fleet"),
                              "# the fleet's displays\n12x8\n\n  6x4   # the small one\r\n");
    const auto run =
        run_tool({"render", folder, "--max", "12x8", "--targets", dir.file("fleet"), "-t", "8x4"});
    EXPECT_EQ(run.status, 0) << run;
    // --target's first, then the file's, in its order.
    const auto first = run.out.find("overlay  " + folder + "/8x4_12x8\n");
    const auto second = run.out.find("overlay  " + folder + "/12x8_12x8\n");
    const auto third = run.out.find("overlay  " + folder + "/6x4_12x8\n");
    // A missing entry gives npos, the largest value, so the rising order together with a found
    // third proves that all three are present.
    EXPECT_TRUE(first < second && second < third && third != std::string::npos) << run;

    // Comment lines count towards the line number: 12y8 is on the third line, hence "fleet:3". A
    // file without sizes has no line to blame, so its message gives only the name.
    const struct {
        const char *text;
        const char *said;
    } faults[] = {
        {"12x8\n# comment\n12y8\n", "fleet:3: target \"12y8\": expected WIDTHxHEIGHT"},
        {"# none\n\n", "fleet: holds no target resolution"},
    };
    for (const auto &fault : faults) {
        SCOPED_TRACE(fault.text);
        tessorin_test::write_text(dir.file("fleet"), fault.text);
        const auto bad =
            run_tool({"render", folder, "--max", "12x8", "--targets=" + dir.file("fleet")});
        EXPECT_EQ(bad.status, 1) << bad;
        // dir.file serves here to put the folder's path in front of the expected message.
        EXPECT_THAT(bad.err, HasSubstr(dir.file(fault.said))) << bad;
        // The first fault has a good 12x8 ahead of the bad line, so empty output shows that the
        // list is read to its end before rendering starts.
        EXPECT_EQ(bad.out, "") << "nothing rendered";
    }
    const auto missing = run_tool({"render", folder, "--targets", dir.file("none")});
    EXPECT_EQ(missing.status, 1) << missing;
    EXPECT_THAT(missing.err, HasSubstr(dir.file("none") + ": No such file")) << missing;
}

} // namespace
