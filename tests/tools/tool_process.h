// Runs tessorin-tool as a child process and collects what it printed and how it ended.
#ifndef TESSORIN_TESTS_TOOLS_TOOL_PROCESS_H
#define TESSORIN_TESTS_TOOLS_TOOL_PROCESS_H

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

} // namespace tessorin_test

#endif
