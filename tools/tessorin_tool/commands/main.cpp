// tessorin-tool: the command dispatcher. Every failure ends here as one line on stderr
// and a non-zero exit status: 1 for bad input or a failed operation, 2 for a command line
// that cannot be understood, which is followed by the command's usage.
#include "tessorin_tool/commands/command.h"
#include "tessorin_tool/text/messages.h"
#include "tessorin_tool/text/terminal_text.h"
#include "tessorin_tool/text/tool_error.h"

#include <cstdio>
#include <exception>
#include <iostream>
#include <new>
#include <optional>
#include <sstream>

namespace {

using tessorin_tool::Command;

// The order here is the order in which the overview lists the commands. A command missing from
// this list can be neither run nor described, since find_command searches it too.
const std::vector<const Command *> &commands() {
    static const std::vector<const Command *> all = {
        &tessorin_tool::render_command(), &tessorin_tool::preview_command(),
        &tessorin_tool::info_command(),   &tessorin_tool::import_command(),
        &tessorin_tool::check_command(),  &tessorin_tool::sample_command()};
    return all;
}

constexpr const char *kUsage = "usage: tessorin-tool COMMAND [OPTIONS] ARGUMENTS\n"
                               "       tessorin-tool help [COMMAND]\n"
                               "       tessorin-tool --version\n";

// The options that every command knows, as every help text lists them.
constexpr const char *kCommonOptions =
    "  -h, --help     describe the command and stop\n"
    "  -q, --quiet    print only the results and the errors: no warnings, no notes and\n"
    "                 no lines that say what was done\n"
    "  -v, --verbose  also name each file read or written, on standard error, by the\n"
    "                 path given\n"
    "  --             end the options: the words after it are arguments, even those\n"
    "                 that begin with -\n";

// The caller picks the stream: standard output when help was asked for, standard error when the
// tool was started without any words.
void print_overview(std::ostream &out) {
    out << kUsage
        << "\nRenders overlays through libtessorin and converts between PNG pictures,\n"
           "overlay folders and overlay files.\n\ncommands:\n";
    for (const Command *command : commands()) {
        out << "  " << command->synopsis << "\n";
    }
    out << "\noptions of every command (after its name; one-letter options cluster, as in\n"
           "-qf; an option's value follows it or an equals sign, as in --max=1920x1080):\n"
        << kCommonOptions
        << "\nexit status:\n"
           "  0  done\n"
           "  1  bad input or a failed operation, said on standard error\n"
           "  2  a command line that cannot be understood, refused before anything is read\n"
           "  3  done, with warnings (check; import, render and preview: see their help)\n"
           "  4  check found errors\n"
           "\n'tessorin-tool COMMAND --help' (or 'tessorin-tool help COMMAND') describes\n"
           "one command; --version prints the version of libtessorin, which the tool\n"
           "is built and versioned with.\n";
}

// The description and the exit status text bring their own final newlines, so the newline added
// after the description makes a blank line.
void print_help(const Command &command) {
    std::cout << "usage: tessorin-tool " << command.synopsis << "\n\n"
              << command.description << "\n"
              << kCommonOptions << "\n"
              << command.exit_status;
}

// A command line that cannot be understood: how the command is used, then the fault, so
// that the last line names it.
int usage_error(const Command *command, const std::string &fault) {
    // A null command means the fault lies outside any command, and the message then points to the
    // tool's own help.
    const std::string help = command == nullptr ? "--help" : command->name + " --help";
    // Results already printed are flushed first, so that they come before the error when both
    // streams go to the same terminal.
    std::cout.flush();
    if (command == nullptr) {
        std::cerr << kUsage;
    } else {
        std::cerr << "usage: tessorin-tool " << command->synopsis << "\n";
    }
    // The fault may quote words from the command line, hence terminal_safe. Running info without a
    // file ends in "tessorin-tool: info: missing OVERLAY (see tessorin-tool info --help)".
    std::cerr << "tessorin-tool: " << (command == nullptr ? "" : command->name + ": ")
              << tessorin_tool::terminal_safe(fault) << " (see tessorin-tool " << help << ")\n";
    return 2;
}

// Names must match exactly, without abbreviations; null means there is no such command.
const Command *find_command(const std::string &name) {
    for (const Command *command : commands()) {
        if (command->name == name) {
            return command;
        }
    }
    return nullptr;
}

// The names of the command's arguments, as its synopsis gives them after its name.
std::vector<std::string> argument_names(const Command &command) {
    std::istringstream words(command.synopsis);
    std::vector<std::string> names;
    std::string word;
    words >> word; // the command's name
    // For import, with a count of 2, this takes IMAGE.png and DIR and stops before the options.
    // The arguments must therefore come first in a synopsis, each as a single word.
    while (names.size() < command.positional_count && words >> word) {
        names.push_back(word);
    }
    return names;
}

// Joins the words from index from up to but not including to, with single spaces; an empty range
// gives an empty string.
std::string joined(const std::vector<std::string> &words, std::size_t from, std::size_t to) {
    std::string text;
    for (std::size_t i = from; i < to; ++i) {
        text += (i == from ? "" : " ") + words[i];
    }
    return text;
}

void check_argument_count(const Command &command, const std::vector<std::string> &given) {
    const std::vector<std::string> names = argument_names(command);
    // The words given fill the names from the left, so the missing ones are those from
    // given.size() on: import with one word reports "missing DIR".
    if (given.size() < names.size()) {
        throw tessorin_tool::UsageError("missing " + joined(names, given.size(), names.size()));
    }
    // Names the first word too many, which stands right after the last expected one.
    if (given.size() > names.size()) {
        throw tessorin_tool::UsageError("unexpected argument \"" + given[names.size()] + "\"");
    }
}

int run(const Command &command, const std::vector<std::string> &words) {
    const auto arguments = tessorin_tool::parse_arguments(words, command.syntax);
    // Help is answered before the arguments are counted, so that a command followed by --help
    // alone works.
    if (arguments.help) {
        print_help(command);
        return 0;
    }
    // Set before the command runs, so that its notes and progress lines obey it. Quiet is tested
    // first.
    tessorin_tool::set_verbosity(arguments.quiet     ? tessorin_tool::Verbosity::quiet
                                 : arguments.verbose ? tessorin_tool::Verbosity::verbose
                                                     : tessorin_tool::Verbosity::normal);
    // After this check the run functions may index their positional arguments without testing the
    // count themselves.
    check_argument_count(command, arguments.positional);
    return command.run(arguments);
}

int report(const std::string &message, int status) {
    std::cout.flush();
    std::cerr << "tessorin-tool: " << tessorin_tool::terminal_safe(message) << "\n";
    return status;
}

bool is_help(const std::string &word) {
    return word == "help" || word == "--help" || word == "-h";
}

// What the words before a command ask: the overview, the version, or a command's help;
// nothing when they name a command to run.
std::optional<int> answer_without_command(std::vector<std::string> &words) {
    // No words at all is treated as an error: the overview goes to standard error and the status
    // is 2, unlike an explicit request for help.
    if (words.empty()) {
        print_overview(std::cerr);
        return 2;
    }
    if (words[0] == "--version") {
        if (words.size() != 1) {
            return usage_error(nullptr, "--version takes no arguments");
        }
        std::cout << "tessorin-tool (libtessorin) " TESSORIN_TOOL_VERSION "\n";
        return 0;
    }
    if (!is_help(words[0])) {
        return std::nullopt;
    }
    // The help word counts too, so "help info" has two words and passes, while a third is refused.
    if (words.size() > 2) {
        return usage_error(nullptr, words[0] + " takes one command at most");
    }
    // "help", "help --help" and "help help" describe the tool itself.
    if (words.size() == 1 || is_help(words[1])) {
        print_overview(std::cout);
        return 0;
    }
    // "help COMMAND" is "COMMAND --help".
    words = {words[1], "--help"};
    // The rewritten words go through main like any others, so an unknown name after "help" gets
    // the usual unknown command message.
    return std::nullopt;
}

} // namespace

int main(int argc, char **argv) {
    // The program's own name is skipped, which makes words[0] the command.
    std::vector<std::string> words(argv + 1, argv + argc);
    // Also answers an empty command line, so the uses of words[0] below always have a word to look
    // at.
    if (const auto status = answer_without_command(words)) {
        return *status;
    }
    const Command *command = find_command(words[0]);
    if (command == nullptr) {
        // An option placed before the command gets its own message, since the cause is its
        // position and not necessarily its spelling.
        return usage_error(nullptr, words[0].starts_with("-")
                                        ? "unknown option " + words[0] +
                                              ": options go after the command's name"
                                        : "unknown command \"" + words[0] + "\"");
    }
    // The first handler that matches wins, so std::exception has to stay last; bad_alloc derives
    // from it and would otherwise never reach its own message.
    try {
        return run(*command, {words.begin() + 1, words.end()});
    } catch (const tessorin_tool::UsageError &error) {
        return usage_error(command, error.what());
    } catch (const tessorin_tool::ToolError &error) {
        return report(error.what(), 1);
    } catch (const std::bad_alloc &) {
        return report("out of memory", 1);
    } catch (const std::exception &error) {
        return report(error.what(), 1);
    }
}
