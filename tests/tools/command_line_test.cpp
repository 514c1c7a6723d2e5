// The tool's command lines as image tools read them: getopt_long's forms of options, "--",
// usage errors on standard error with exit 2, the options of every command in every help
// text, and -v naming each file read or written.
#include "png_fixture.h"
#include "tool_process.h"

#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

using tessorin_test::Rgba;
using tessorin_test::RgbaPicture;
using tessorin_test::run_tool;
using tessorin_test::TempDir;
using tessorin_test::write_png;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::StartsWith;

const std::vector<std::string> kCommands = {"render", "preview", "info",
                                            "import", "check",   "sample"};

Rgba half_transparent(uint32_t, uint32_t column) {
    return column < 4 ? Rgba{200, 30, 40, 255} : Rgba{0, 0, 0, 0};
}

// A temporary folder that the tool runs in while this lives, for paths given relative.
struct WorkingFolder {
    WorkingFolder() { std::filesystem::current_path(dir.path()); }
    ~WorkingFolder() { std::filesystem::current_path(previous); }
    WorkingFolder(const WorkingFolder &) = delete;
    WorkingFolder &operator=(const WorkingFolder &) = delete;

    std::filesystem::path previous = std::filesystem::current_path();
    TempDir dir;
};

TEST(ToolCommandLine, ReadsOptionsInEveryFormOfGetoptLong) {
    const WorkingFolder here;
    // A folder named "-d", which only "--" lets through as an argument.
    write_png("in.png", RgbaPicture(8, 4, half_transparent));
    ASSERT_EQ(run_tool({"import", "-q", "in.png", "--", "-d"}).status, 0);
    const std::vector<std::vector<std::string>> lines = {
        {"render", "--target", "8x4", "--max", "8x4", "--", "-d"},
        {"render", "--target=8x4", "--max=8x4", "--", "-d"},
        {"render", "-t", "8x4", "-m8x4", "--", "-d"},
        {"render", "-qt", "8x4", "--ma=8x4", "--", "-d"}, // clustered; an abbreviation
        {"render", "--", "-d", "--target", "8x4"},        // after "--", only arguments
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(testing::PrintToString(lines[i]));
        const auto run = run_tool(lines[i]);
        if (i + 1 == lines.size()) {
            EXPECT_EQ(run.status, 2) << run;
            EXPECT_THAT(run.err, HasSubstr("render: unexpected argument \"--target\"")) << run;
            continue;
        }
        EXPECT_EQ(run.status, 0) << run;
        EXPECT_THAT(run.out, HasSubstr("overlay  -d/8x4_8x4\n")) << run;
        EXPECT_THAT(run.out, HasSubstr("result   0 (overlay ready)")) << run;
    }
}

// A usage error prints the command's usage and then the fault on standard error, nothing
// on standard output, and exits 2; bare tessorin-tool prints the overview there.
TEST(ToolCommandLine, UsageErrorsPrintTheUsageOnStandardErrorAndExit2) {
    const struct {
        std::vector<std::string> line;
        const char *usage; // the first line on stderr
        const char *fault; // the last
    } cases[] = {
        {{}, "usage: tessorin-tool COMMAND", "is built and versioned with."},
        {{"help", "render", "extra"}, "usage: tessorin-tool COMMAND", "help takes one command"},
        {{"--bogus"}, "usage: tessorin-tool COMMAND", "unknown option --bogus: options go after"},
        {{"render", "d", "-x"}, "usage: tessorin-tool render DIR", "render: unknown option -x"},
        {{"render", "d", "--targe", "1x1"}, "usage: tessorin-tool render DIR", "is ambiguous"},
        {{"import", "x.png"}, "usage: tessorin-tool import IMAGE.png DIR", "missing DIR"},
        {{"info", "a", "b"}, "usage: tessorin-tool info OVERLAY", "unexpected argument \"b\""},
        {{"check", "d", "-q", "-v"}, "usage: tessorin-tool check DIR", "opposite things"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.line));
        const auto run = run_tool(c.line);
        EXPECT_EQ(run.status, 2) << run;
        EXPECT_EQ(run.out, "") << run;
        const auto lines = run.err_lines();
        ASSERT_FALSE(lines.empty()) << run;
        EXPECT_THAT(lines.front(), StartsWith(c.usage)) << run;
        EXPECT_THAT(lines.back(), HasSubstr(c.fault)) << run;
    }
}

// Every help text, the overview's too, lists the options that every command knows and
// says what its exit statuses mean.
TEST(ToolCommandLine, EveryHelpTextListsTheCommonOptionsAndTheExitStatus) {
    std::vector<std::vector<std::string>> helps = {{"help"}, {"--help"}};
    for (const std::string &command : kCommands) {
        helps.push_back({command, "--help"});
        helps.push_back({"help", command});
        helps.push_back({command, "-h"});
    }
    for (const auto &line : helps) {
        SCOPED_TRACE(testing::PrintToString(line));
        const auto run = run_tool(line);
        EXPECT_EQ(run.status, 0) << run;
        EXPECT_EQ(run.err, "") << run;
        for (const char *option : {"\n  -h, --help ", "\n  -q, --quiet ", "\n  -v, --verbose ",
                                   "\n  --  ", "xit status"}) {
            EXPECT_THAT(run.out, HasSubstr(option)) << run;
        }
        EXPECT_THAT(run.out, HasSubstr(line.size() == 1 ? "\n  4  check found errors\n"
                                                        : "for a command line that"))
            << run;
    }
}

// -v names, on standard error and by the path given, every file that a command reads or
// writes, and the library's reads and writes for render.
TEST(ToolCommandLine, VerboseNamesEveryFileReadOrWritten) {
    const WorkingFolder here;
    const struct {
        std::vector<std::string> line;
        std::vector<std::string> traced;
    } cases[] = {
        {{"sample", "-v", "s.png", "--size", "8x4"}, {"writing s.png"}},
        {{"import", "s.png", "-v", "./d"}, {"reading s.png", "writing ./d/bmp", "writing ./d/pal"}},
        {{"render", "-v", "./d", "-t", "8x4", "-m", "8x4"},
         {"the library read ./d/bmp", "the library read ./d/pal", "the library wrote ./d/8x4_8x4",
          "reading ./d/8x4_8x4"}},
        {{"check", "-v", "./d"}, {"reading ./d/bmp", "reading ./d/pal", "reading ./d/8x4_8x4"}},
        {{"info", "-v", "./d/8x4_8x4"}, {"reading ./d/8x4_8x4"}},
        {{"preview", "-v", "./d/8x4_8x4", "p.png"}, {"reading ./d/8x4_8x4", "writing p.png"}},
        {{"import", "-v", "s.png", "./d", "--opaque"},
         {"reading s.png", "writing ./d/bmp", "removing ./d/pal", "removing ./d/8x4_8x4"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.line));
        const auto run = run_tool(c.line);
        EXPECT_EQ(run.status, 0) << run;
        std::vector<std::string> traced;
        for (const std::string &line : run.err_lines()) {
            if (!line.starts_with("tessorin-tool: note: ")) {
                traced.push_back(line);
            }
        }
        std::vector<std::string> expected;
        for (const std::string &file : c.traced) {
            expected.push_back("tessorin-tool: " + file);
        }
        EXPECT_THAT(traced, ElementsAreArray(expected)) << run;
    }
}

} // namespace
