// The manual page and the bash completion that are installed with the tool, held to the
// help texts so that neither can drift from what the tool does: the same commands, the
// same synopses, options and exit statuses.
#include "tool_process.h"

#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

namespace {

using tessorin_test::run_tool;
using tessorin_test::TempDir;
using testing::HasSubstr;

// Both paths point into the source tree, so the tests judge the files there and need no installed
// copy. TESSORIN_SOURCE_DIR has to be a string literal, since it is joined to the rest at compile
// time.
const std::string kManual = TESSORIN_SOURCE_DIR "/tools/tessorin-tool.1";
const std::string kCompletion = TESSORIN_SOURCE_DIR "/tools/tessorin-tool.bash";

// A newline at the end adds no empty line, but empty lines inside the text are kept: help_of needs
// them to see where the list of commands ends.
std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Folds runs of spaces and newlines into one space and drops them at both ends, so that texts
// wrapped at different widths compare equal: "a\n  b " becomes "a b".
std::string squeezed(const std::string &text) {
    std::string out;
    for (const char c : text) {
        if (c == ' ' || c == '\n') {
            if (!out.empty() && out.back() != ' ') {
                out += ' ';
            }
        } else {
            out += c;
        }
    }
    return out.ends_with(' ') ? out.substr(0, out.size() - 1) : out;
}

// The option names ("-t", "--target", "--") in a line that lists options: its words that
// begin with a dash.
std::set<std::string> option_names(const std::string &line) {
    std::set<std::string> names;
    std::string word;
    // The added space ends the last word, which would otherwise be collected but not examined.
    for (const char c : line + " ") {
        if (c != ' ' && c != ',') {
            word += c;
            continue;
        }
        const bool name = word == "--" || (word.size() == 2 && word[0] == '-') ||
                          (word.size() > 2 && word.starts_with("--"));
        // Rejects words with digits, capitals or punctuation after the dashes, such as "-1" or
        // "--key=x".
        if (name && word.find_first_not_of("-abcdefghijklmnopqrstuvwxyz") == std::string::npos) {
            names.insert(word);
        }
        word.clear();
    }
    return names;
}

// "  --key RRGGBB", "  -k, --key RRGGBB", "  --": a line of a help text that lists options.
bool lists_options(const std::string &line) {
    // In "  -k, --key RRGGBB" the four characters from index 4 are ", --", so a short option
    // counts here when a long one follows it.
    return line.starts_with("  --") || (line.starts_with("  -") && line.substr(4, 4) == ", --");
}

// "  0  done": a line of the overview's exit statuses.
bool lists_status(const std::string &line) {
    // The length check comes first because the later tests read up to index 4. A status is a
    // single digit: in "  12  x" the characters after the first digit are "2 ", not two spaces.
    return line.size() > 5 && line.starts_with("  ") && std::isdigit(line[2]) != 0 &&
           line.substr(3, 2) == "  ";
}

std::string replaced(std::string text, const std::string &from, const std::string &to) {
    // The search goes on behind the inserted text, so a replacement that contains `from` is not
    // replaced again. `from` must not be empty, as an empty string is found at every position.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// What a help text says: its options (the lines that begin with one) and the rest.
struct Help {
    std::string synopsis; // after "usage: tessorin-tool "
    std::set<std::string> options;
    std::string exit_status;           // from "Exit status:" on
    std::vector<std::string> commands; // the overview's
    std::set<std::string> statuses;    // the overview's "  N  meaning" lines
};

// Runs the tool and sorts its output line by line. A failed run is reported but does not stop the
// parsing, so later expectations may fail along with it.
Help help_of(const std::vector<std::string> &line) {
    const auto run = run_tool(line);
    EXPECT_EQ(run.status, 0) << run;
    Help help;
    bool commands = false;
    for (const std::string &text : lines_of(run.out)) {
        if (text.starts_with("usage: tessorin-tool ") && help.synopsis.empty()) {
            // 21 is the length of "usage: tessorin-tool ", which leaves the command and its
            // arguments.
            help.synopsis = text.substr(21);
        } else if (lists_options(text)) {
            // Two spaces after the option separate it from its description. Cutting there keeps an
            // option that the description mentions out of the set; a line without such a gap is
            // used whole.
            const auto names = option_names(text.substr(0, text.find("  ", 2)));
            help.options.insert(names.begin(), names.end());
        } else if (lists_status(text)) {
            help.statuses.insert(text.substr(2, 1));
        }
        if (commands && !text.empty()) {
            help.commands.push_back(text.substr(2, text.find(' ', 2) - 2));
        }
        // Updated after the line has been used, so that the heading "commands:" is not itself
        // taken for a command. The first empty line ends the list.
        commands = text == "commands:" || (commands && !text.empty());
    }
    const auto exit = run.out.find("Exit status:");
    help.exit_status = exit == std::string::npos ? "" : squeezed(run.out.substr(exit));
    return help;
}

// The manual page read as a reader sees it: per section (and subsection of COMMANDS) its
// text without the markup, and the options that its tagged paragraphs name.
struct Section {
    std::string text;
    std::set<std::string> options;
};

// A line of the page without its markup: the macro's arguments, joined without spaces for
// the macros that alternate fonts.
std::string plain_line(const std::string &line) {
    std::string text = line;
    if (line.starts_with(".")) {
        const auto space = line.find(' ');
        const std::string macro = line.substr(0, space);
        text = space == std::string::npos ? "" : line.substr(space + 1);
        // These macros set their arguments without spaces between them, except for quoted ones:
        // .BR \-k ", " \-\-key gives "\-k, \-\-key", and the replacements below turn that into
        // "-k, --key".
        if (macro == ".BR" || macro == ".IR" || macro == ".RB" || macro == ".RI") {
            std::string joined;
            bool quoted = false;
            for (const char c : text) {
                quoted = c == '"' ? !quoted : quoted;
                if (c != '"' && (c != ' ' || quoted)) {
                    joined += c;
                }
            }
            text = joined;
        }
    }
    for (const char *font : {"\\fB", "\\fI", "\\fR", "\\fP"}) {
        text = replaced(text, font, "");
    }
    // Comes after the macro's arguments are joined, so that quotation marks belonging to the text
    // are not mistaken for those that group an argument.
    text = replaced(replaced(text, "\\(lq", "\""), "\\(rq", "\"");
    return replaced(text, "\\-", "-");
}

std::map<std::string, Section> manual_sections() {
    std::ifstream file(kManual);
    EXPECT_TRUE(file) << kManual;
    std::map<std::string, Section> sections;
    std::string section, heading;
    bool tagged = false;
    for (std::string line; std::getline(file, line);) {
        if (line.starts_with(".\\\"")) {
            continue;
        }
        if (line.starts_with(".SH ") || line.starts_with(".SS ")) {
            heading = line.starts_with(".SH ") ? line.substr(4) : heading;
            // A subsection is stored under its own name, not under its section's, so the name of a
            // command leads straight to its text. Names therefore have to be unique across the
            // page.
            section = line.starts_with(".SH ") ? heading : line.substr(4);
            continue;
        }
        if (line == ".TP") {
            // The line after .TP is the paragraph's tag, and options are collected from it alone;
            // those mentioned in running text do not count as described.
            tagged = true;
            continue;
        }
        const std::string text = plain_line(line);
        if (tagged) {
            const auto names = option_names(text);
            sections[section].options.insert(names.begin(), names.end());
            tagged = false;
        }
        // The newline keeps the page's lines apart, which the check of EXIT STATUS relies on to
        // find its tags.
        sections[section].text += text + "\n";
    }
    return sections;
}

std::vector<std::string> commands() {
    return help_of({"help"}).commands;
}

TEST(ToolManual, DescribesEveryCommandWithTheSynopsisOptionsAndExitStatusOfItsHelp) {
    const auto sections = manual_sections();
    const Help overview = help_of({"help"});
    // A fixed count, to be changed when a command is added or removed. It also stops the test if
    // no commands were parsed, when the loop below would check nothing.
    ASSERT_EQ(overview.commands.size(), 6u);
    for (const std::string &command : overview.commands) {
        SCOPED_TRACE(command);
        // Has to stop the test here, since at() throws for a name that is not in the map.
        ASSERT_EQ(sections.count(command), 1u) << "a subsection of COMMANDS";
        const Section &section = sections.at(command);
        const Help help = help_of({command, "--help"});
        EXPECT_THAT(squeezed(section.text), HasSubstr("tessorin-tool " + help.synopsis));
        EXPECT_THAT(squeezed(section.text), HasSubstr(help.exit_status));
        std::set<std::string> own;
        for (const std::string &option : help.options) {
            // Options that the overview lists belong in the page's OPTIONS section. A subsection
            // that repeats one fails, just as one that omits an option of its own does.
            if (overview.options.count(option) == 0) {
                own.insert(option);
            }
        }
        EXPECT_EQ(section.options, own);
    }
    EXPECT_EQ(sections.at("OPTIONS").options, overview.options);
    std::set<std::string> statuses;
    for (const std::string &line : lines_of(sections.at("EXIT STATUS").text)) {
        // A status tag such as ".B 0" is the single character "0" once its markup is gone.
        if (line.size() == 1) {
            statuses.insert(line);
        }
    }
    EXPECT_EQ(statuses, overview.statuses);
    // Comparing the page with the help would not notice a status missing from both, so the set is
    // spelled out as well.
    EXPECT_EQ(statuses, (std::set<std::string>{"0", "1", "2", "3", "4"}));
}

// Run as "man -l" shows it, the page has nothing to say on standard error.
TEST(ToolManual, RendersWithoutWarnings) {
    if (std::system("command -v man >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "no man here";
    }
    const TempDir dir;
    // Width and locale are fixed so that the layout does not depend on who runs the test. The two
    // streams go to separate files, as one must be empty and the other is searched.
    const std::string command = "MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l '" + kManual +
                                "' > '" + dir.file("out") + "' 2> '" + dir.file("err") + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream out(dir.file("out"));
    std::ifstream err(dir.file("err"));
    const std::string shown((std::istreambuf_iterator<char>(out)), {});
    const std::string warnings((std::istreambuf_iterator<char>(err)), {});
    EXPECT_EQ(warnings, "");
    for (const std::string &command : commands()) {
        // Matches a line that holds the command alone, indented by three spaces as a subsection
        // heading is; a mention in running text is not enough.
        EXPECT_THAT(shown, HasSubstr("\n   " + command + "\n"));
    }
}

// What the completion offers for the words of a command line, the last one being
// completed.
std::set<std::string> completed(const TempDir &dir, const std::vector<std::string> &words) {
    std::string array;
    for (const std::string &word : words) {
        // The quotes keep an empty word as an element of the array. A word must not contain a
        // single quote itself.
        array += " '" + word + "'";
    }
    // Sets the variables that bash gives a completion function, then calls it directly. The tool's
    // name is word 0, so the number of words is the index of the last: for "import" and "fl"
    // COMP_CWORD is 2.
    tessorin_test::write_text(dir.file(".complete.sh"),
                              "source '" + kCompletion + "'\nCOMP_WORDS=(tessorin-tool" + array +
                                  ")\nCOMP_CWORD=" + std::to_string(words.size()) +
                                  "\n_tessorin_tool\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n");
    // Runs inside the temporary folder, so that file names are completed from what the test put
    // there.
    const std::string command = "cd '" + dir.path() + "' && bash .complete.sh > .reply";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream reply(dir.file(".reply"));
    std::set<std::string> offered;
    for (std::string line; std::getline(reply, line);) {
        // With no offers printf still prints one empty line. Names with a leading dot are skipped
        // because the script and its reply lie in the same folder and could be offered as files.
        if (!line.empty() && !line.starts_with(".")) {
            offered.insert(line);
        }
    }
    return offered;
}

TEST(ToolCompletion, OffersTheCommandsAndTheOptionsOfEachHelp) {
    const TempDir dir;
    const std::vector<std::string> all = commands();
    std::set<std::string> names(all.begin(), all.end());
    names.insert("help");
    EXPECT_EQ(completed(dir, {"help", ""}), names);
    names.insert({"--help", "--version"});
    EXPECT_EQ(completed(dir, {""}), names);
    for (const std::string &command : all) {
        SCOPED_TRACE(command);
        std::set<std::string> options = help_of({command, "--help"}).options;
        options.erase("--");
        // The "x" stands for an argument already given: options are still offered after it.
        EXPECT_EQ(completed(dir, {command, "x", "-"}), options);
        EXPECT_EQ(completed(dir, {command, "--", "-"}), std::set<std::string>{})
            << "only arguments after --";
    }
}

TEST(ToolCompletion, OffersFilesForArgumentsAndNoneForValues) {
    const TempDir dir;
    // The one file that "fl" can complete to: getting it back means that files are offered at that
    // position, an empty set that they are not.
    tessorin_test::write_text(dir.file("fleet.txt"), "1280x720\n");
    EXPECT_EQ(completed(dir, {"render", "d", "--targets", "fl"}),
              std::set<std::string>{"fleet.txt"});
    EXPECT_EQ(completed(dir, {"import", "fl"}), std::set<std::string>{"fleet.txt"});
    EXPECT_EQ(completed(dir, {"render", "d", "--target", "fl"}), std::set<std::string>{});
    // The empty word would match fleet.txt too, so this also shows that no files are offered for a
    // key.
    EXPECT_EQ(completed(dir, {"import", "a.png", "d", "--key", ""}), std::set<std::string>{"auto"});
}

} // namespace
