// tessorin-tool: the command dispatcher. Every failure ends here as one line on stderr
// and a non-zero exit status: 1 for bad input or a failed operation, 2 for a command line
// that cannot be understood.
#include "tessorin_tool/commands/command.h"
#include "tessorin_tool/text/messages.h"
#include "tessorin_tool/text/terminal_text.h"
#include "tessorin_tool/text/tool_error.h"

#include <cstdio>
#include <exception>
#include <iostream>
#include <new>

namespace {

using tessorin_tool::Command;

const std::vector<const Command *> &commands() {
    static const std::vector<const Command *> all = {
        &tessorin_tool::render_command(), &tessorin_tool::preview_command(),
        &tessorin_tool::info_command(),   &tessorin_tool::import_command(),
        &tessorin_tool::check_command(),  &tessorin_tool::sample_command()};
    return all;
}

void print_overview() {
    std::cout << "usage: tessorin-tool COMMAND [ARGUMENTS] [--help]\n"
                 "       tessorin-tool help [COMMAND]\n"
                 "       tessorin-tool --version\n\n"
                 "Renders overlays through libtessorin and converts between PNG pictures,\n"
                 "overlay folders and overlay files.\n\ncommands:\n";
    for (const Command *command : commands()) {
        std::cout << "  " << command->synopsis << "\n";
    }
    std::cout << "\n'tessorin-tool COMMAND --help' (or 'tessorin-tool help COMMAND') describes\n"
                 "one command; --version prints the version of libtessorin, which the tool\n"
                 "is built and versioned with.\n";
}

void print_help(const Command &command) {
    std::cout << "usage: tessorin-tool " << command.synopsis << "\n\n" << command.description;
}

const Command *find_command(const std::string &name) {
    for (const Command *command : commands()) {
        if (command->name == name) {
            return command;
        }
    }
    return nullptr;
}

int run(const Command &command, const std::vector<std::string> &words) {
    const auto arguments = tessorin_tool::parse_arguments(words, command.syntax);
    if (arguments.help) {
        print_help(command);
        return 0;
    }
    tessorin_tool::set_verbosity(arguments.quiet     ? tessorin_tool::Verbosity::quiet
                                 : arguments.verbose ? tessorin_tool::Verbosity::verbose
                                                     : tessorin_tool::Verbosity::normal);
    if (arguments.positional.size() != command.positional_count) {
        throw tessorin_tool::UsageError("wrong number of arguments: expected " +
                                        std::to_string(command.positional_count) + ", got " +
                                        std::to_string(arguments.positional.size()));
    }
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

} // namespace

int main(int argc, char **argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    if (!words.empty() && words[0] == "--version") {
        if (words.size() != 1) {
            return report("--version takes no arguments", 2);
        }
        std::cout << "tessorin-tool (libtessorin) " TESSORIN_TOOL_VERSION "\n";
        return 0;
    }
    // "help", "help --help" and "help help" describe the tool itself.
    if (words.empty() || (is_help(words[0]) && (words.size() == 1 || is_help(words[1])))) {
        print_overview();
        return words.empty() ? 2 : 0;
    }
    // "help COMMAND" is "COMMAND --help".
    if (is_help(words[0])) {
        words = {words[1], "--help"};
    }
    const Command *command = find_command(words[0]);
    if (command == nullptr) {
        return report("unknown command \"" + words[0] + "\" (see tessorin-tool --help)", 2);
    }
    try {
        return run(*command, {words.begin() + 1, words.end()});
    } catch (const tessorin_tool::UsageError &error) {
        return report(command->name + ": " + error.what() + " (see tessorin-tool " + command->name +
                          " --help)",
                      2);
    } catch (const tessorin_tool::ToolError &error) {
        return report(error.what(), 1);
    } catch (const std::bad_alloc &) {
        return report("out of memory", 1);
    } catch (const std::exception &error) {
        return report(error.what(), 1);
    }
}
