// Runs tessorin-tool as a child process and collects what it printed and how it ended.
#ifndef TESSORIN_TESTS_TOOLS_TOOL_PROCESS_H
#define TESSORIN_TESTS_TOOLS_TOOL_PROCESS_H

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace tessorin_test {

struct ToolRun {
    bool exited = false; // false: killed by a signal (a crash)
    int status = -1;     // the exit status when it exited
    std::string out;
    std::string err;

    std::vector<std::string> err_lines() const;
};

std::ostream &operator<<(std::ostream &out, const ToolRun &run);

// Runs the tool with `arguments`, in the current environment.
ToolRun run_tool(const std::vector<std::string> &arguments);

// How a run of run_tool_as differs from one of run_tool.
struct ToolSetting {
    int user = -1;                // the user the tool runs as (when root); -1: this one
    uint64_t address_space = 0;   // the limit of its address space in bytes; 0: none
    unsigned seconds = 60;        // killed after that long: a run that waits for ever
    std::vector<std::string> env; // "NAME=VALUE" added to the environment
    // /proc as the tool sees it (in a mount namespace of its own; as root only): as it is,
    // unmounted, or an empty folder of another file system in its place
    enum Proc { kept, unmounted, not_procfs } proc = kept;
};

// Runs the tool with `arguments` as `setting` says; a run killed by its time limit has
// exited false and status -1.
ToolRun run_tool_as(const ToolSetting &setting, const std::vector<std::string> &arguments);

} // namespace tessorin_test

#endif
