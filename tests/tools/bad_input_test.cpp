// Bad input of every kind ends the tool with a non-zero status and a one-line error that
// names the file (or the option) at fault, never with a crash.
#include "folder/overlay_folder.h"
#include "support/temp_dir.h"
#include "tools/png_fixture.h"
#include "tools/tool_process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

using tessorin_test::RgbaPicture;
using tessorin_test::run_tool;
using tessorin_test::TempDir;
using tessorin_test::write_file;
using testing::HasSubstr;
using testing::StartsWith;

// An overlay header of the given size with one byte changed.
std::vector<uint8_t> overlay_header(uint16_t width, uint16_t height, std::size_t changed = 0,
                                    uint8_t value = 0) {
    // Bytes not set below stay zero, which the wrong-zeros case relies on: there byte 77 is the
    // one thing wrong with the header.
    std::vector<uint8_t> bytes(tsr::kOverlayHeaderBytes, 0);
    // Width and height are stored low byte first, in bytes 6 to 9: 4 x 2 gives 4, 0, 2, 0, and a
    // width of 300 would give 0x2C, 0x01. The magic fills bytes 0 to 3.
    const uint8_t fixed[] = {'o',
                             'g',
                             '2',
                             '0',
                             2,
                             16,
                             static_cast<uint8_t>(width),
                             static_cast<uint8_t>(width >> 8),
                             static_cast<uint8_t>(height),
                             static_cast<uint8_t>(height >> 8),
                             0xFF,
                             0xFF,
                             1};
    std::copy(std::begin(fixed), std::end(fixed), bytes.begin());
    // Index 0 means that nothing is changed, so this helper cannot alter the first byte. Another
    // index must lie within the header, since operator[] does not check it.
    if (changed != 0) {
        bytes[changed] = value;
    }
    return bytes;
}

// gtest builds a new fixture object for each TEST_F, so SetUp fills a TempDir of its own. The
// names missing.og, missing.png and missing must stay out of it, and so must ovl and out.png,
// whose absence after a run shows that nothing was written.
class ToolBadInput : public testing::Test {
  protected:
    void SetUp() override {
        write_file(dir.file("text.png"), {'h', 'e', 'l', 'l', 'o', '\n'});
        // Several expected lines rest on this picture: width 10 is not a multiple of 4, and its 10
        // x 2 = 20 pixels are all opaque with the colour 010203, the count and colour that the
        // case with --key 010203 names.
        write_png(dir.file("narrow.png"), RgbaPicture(10, 2, [](uint32_t, uint32_t) {
                      return tessorin_test::Rgba{1, 2, 3, 255};
                  }));
        // Byte 3 turns the magic og20 into og21. This file and the next two have a header and no
        // pixels, so their cases also expect the header's fault to be named before the length is
        // found wrong.
        write_file(dir.file("wrong-magic.og"), overlay_header(4, 2, 3, '1'));
        // Byte 5 is 16 in a good header; the 17 is what the error line shows as 0x11.
        write_file(dir.file("wrong-constant.og"), overlay_header(4, 2, 5, 17));
        write_file(dir.file("wrong-zeros.og"), overlay_header(4, 2, 77, 1));
        auto short_overlay = overlay_header(4, 2);
        // The header has 78 bytes, so the file has 93 where 78 + 16 = 94 are needed; 93 is the
        // length in the expected line.
        short_overlay.resize(tsr::kOverlayHeaderBytes + 15); // one byte short of 2 x 4 x 2
        write_file(dir.file("short.og"), short_overlay);
        // Forty bytes are fewer than a header, and as they are zero the magic is wrong as well;
        // the case expects the length to be the fault that is named.
        write_file(dir.file("header-only.og"), std::vector<uint8_t>(40, 0));
        std::filesystem::create_directory(dir.file("empty"));
    }

    TempDir dir;
};

struct BadInput {
    std::vector<std::string> arguments; // "@" stands for the test's folder
    std::string named;                  // what the error line must say
};

TEST_F(ToolBadInput, EndsWithOneLineNamingTheFault) {
    const BadInput cases[] = {
        {{"preview", "@/missing.og", "@/out.png"}, "@/missing.og: No such file"},
        {{"info", "@/missing.og"}, "@/missing.og: No such file"},
        {{"import", "@/missing.png", "@/ovl"}, "@/missing.png: No such file"},
        {{"import", "@/text.png", "@/ovl"}, "@/text.png: not a PNG file"},
        {{"import", "@/narrow.png", "@/ovl"}, "@/narrow.png: width 10 is not a multiple of 4"},
        {{"import", "@/narrow.png", "@/ovl", "--key", "ff00f"}, "--key \"ff00f\""},
        {{"import", "@/narrow.png", "@/ovl", "--key", "auto", "--opaque"}, "takes no --key"},
        {{"import", "@/narrow.png", "@/ovl", "--opaque=yes"}, "--opaque takes no value"},
        {{"import", "@/narrow.png", "@/ovl", "--key", "010203"},
         "@/narrow.png: 20 opaque pixels have the key colour 010203"},
        {{"import", "@/narrow.png", "@/ovl", "--allow-key-in-picture"},
         "--allow-key-in-picture goes with --key RRGGBB"},
        {{"import", "@/narrow.png", "@/ovl", "--threshold", "0"},
         "--threshold \"0\": expected a number from 1 to 255"},
        {{"import", "@/narrow.png", "@/ovl", "--threshold", "256"}, "--threshold \"256\""},
        {{"import", "@/narrow.png", "@/ovl", "--threshold", "9", "--flatten", "000000"},
         "--threshold cuts alpha, which --flatten does not"},
        {{"import", "@/narrow.png", "@/ovl", "--threshold", "9", "--opaque"},
         "--threshold cuts alpha, which --opaque does not"},
        {{"import", "@/narrow.png", "@/ovl", "--flatten", "00000g"}, "--flatten \"00000g\""},
        {{"check", "@/empty", "--fix", "--fix"}, "--fix is given twice"},
        {{"preview", "@/text.png", "@/out.png"}, "@/text.png: too short"},
        {{"preview", "@/wrong-magic.og", "@/out.png"}, "@/wrong-magic.og: not an overlay file"},
        {{"info", "@/wrong-constant.og"}, "@/wrong-constant.og: header byte 5 is 0x11"},
        {{"preview", "@/wrong-zeros.og", "@/out.png"}, "@/wrong-zeros.og: header byte 77"},
        {{"preview", "@/short.og", "@/out.png"}, "@/short.og: length 93 bytes does not match"},
        {{"info", "@/header-only.og"}, "@/header-only.og: too short"},
        {{"preview", "@/empty", "@/out.png"}, "@/empty: not a regular file"},
        {{"render", "@/empty", "--target", "12y5"}, "--target \"12y5\""},
        {{"render", "@/empty", "--target", "0x576"}, "--target \"0x576\""},
        {{"render", "@/empty", "--target", "720x576", "--point", "-1,2"}, "--point \"-1,2\""},
        {{"render", "@/empty"}, "--target WxH or --targets FILE is required"},
        {{"import", "@/narrow.png", "@/ovl", "-x"}, "import: unknown option -x"},
        {{"import", "@/narrow.png", "@/ovl", "--colour=1"}, "import: unknown option --colour"},
        {{"import", "@/narrow.png", "@/ovl", "-k"}, "import: --key needs a value"},
        {{"check", "@/empty", "-qx"}, "check: unknown option -x"},
        {{"render", "@/empty", "--", "--target", "720x576"}, "unexpected argument \"--target\""},
        {{"check"}, "check: missing DIR"},
        {{"help", "render", "extra"}, "help takes one command at most"},
        {{"render", "@/missing", "--target", "720x576"}, "@/missing: missing: requests give -1"},
        {{"render", "@/text.png", "--target", "720x576"}, "@/text.png: not a directory"},
        {{"render", "@/empty", "--target", "720x576"}, "@/empty: result -5"},
        {{"frobnicate"}, "unknown command \"frobnicate\""},
        {{"--version", "check"}, "--version takes no arguments"},
    };
    auto in_dir = [this](std::string text) {
        // The search goes on one character after the start of the inserted path, so the path
        // itself must hold no further @.
        for (auto at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1)) {
            text.replace(at, 1, dir.path());
        }
        return text;
    };
    // All cases share one folder, so a file that one run left behind would also fail the cases
    // after it.
    for (const BadInput &c : cases) {
        std::vector<std::string> arguments;
        for (const std::string &argument : c.arguments) {
            arguments.push_back(in_dir(argument));
        }
        SCOPED_TRACE(testing::PrintToString(arguments));
        const auto run = run_tool(arguments);
        // ASSERT ends the whole test here, because the status means nothing for a process that did
        // not exit by itself.
        ASSERT_TRUE(run.exited) << run;
        EXPECT_NE(run.status, 0) << run;
        const auto lines = run.err_lines();
        ASSERT_FALSE(lines.empty()) << run;
        EXPECT_THAT(lines.back(), StartsWith("tessorin-tool: ")) << run;
        // The expected text goes through in_dir as the arguments did, since the tool names a file
        // by the path it was given.
        EXPECT_THAT(lines.back(), HasSubstr(in_dir(c.named))) << run;
        // Only the library's own log message, or for a command line in error the usage, may
        // come before the tool's error line.
        for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
            // Status 2 is the one for a command line in error; the seven spaces begin the
            // continuation lines of the usage.
            if (run.status == 2) {
                EXPECT_THAT(lines[i], testing::AnyOf(StartsWith("usage: "), StartsWith("       ")))
                    << run;
            } else {
                EXPECT_THAT(lines[i], StartsWith("libtessorin: Could not ")) << run;
            }
        }
        EXPECT_FALSE(std::filesystem::exists(dir.file("ovl"))) << "nothing imported";
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.png"))) << "no preview written";
    }
}

} // namespace
