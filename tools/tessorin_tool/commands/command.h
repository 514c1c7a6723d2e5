// A command of the tool: its name, its help text, the shape of its command line and the
// function that runs it. Each command lives in its own file and defines one of these.
#ifndef TESSORIN_TOOL_COMMAND_H
#define TESSORIN_TOOL_COMMAND_H

#include "tessorin_tool/text/command_line.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tessorin_tool {

// Exit statuses beside 0, 1 (bad input, a failed operation) and 2 (a command line that
// cannot be understood): what the command found needs an author's attention.
constexpr int kExitWarnings = 3;
constexpr int kExitErrors = 4;

struct Command {
    std::string name;
    std::string synopsis;          // "render DIR --target WxH ...": the arguments first
    std::string description;       // what it does and its options, for --help
    std::string exit_status;       // "Exit status: ...", for --help
    std::size_t positional_count;  // the exact number of positional arguments
    Syntax syntax;                 // the options and flags it knows
    int (*run)(const Arguments &); // the exit status; throws ToolError on bad input
};

const Command &render_command();
const Command &preview_command();
const Command &info_command();
const Command &import_command();
const Command &sample_command();
const Command &check_command();

} // namespace tessorin_tool

#endif
