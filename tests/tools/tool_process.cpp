/*
 * Starts the program at TESSORIN_TOOL_PATH, waits for it to end and returns its output together
 * with how it ended. The child's two output streams go straight into files in a temporary
 * directory, so the parent need not drain anything while the child runs, as it would with pipes
 * that can fill up and block the writer. The files are read after waitpid has returned, when the
 * child can write no more.
 */
#include "tools/tool_process.h"

#include "support/temp_dir.h"

#include <fcntl.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>

extern char **environ;

namespace tessorin_test {

// Splits on newlines and drops them. A final newline starts no further line, so "a\nb\n" gives two
// entries, and empty text gives none.
std::vector<std::string> ToolRun::err_lines() const {
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::ostream &operator<<(std::ostream &out, const ToolRun &run) {
    return out << (run.exited ? "exit " + std::to_string(run.status) : std::string("killed"))
               << "\n--- stdout\n"
               << run.out << "--- stderr\n"
               << run.err;
}

ToolRun run_tool(const std::vector<std::string> &arguments) {
    const TempDir capture;
    const std::string out_path = capture.file("out");
    const std::string err_path = capture.file("err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT, 0600);

    std::vector<std::string> words{TESSORIN_TOOL_PATH};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // These pointers lead into the strings of `words`, so that vector must be complete before the
    // first is taken and must stay unchanged until the spawn. The closing null marks the end of
    // the list for posix_spawn.
    std::vector<char *> argv;
    for (std::string &word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int wait_status = 0;
    if (spawned != 0 || waitpid(child, &wait_status, 0) != child) {
        throw std::runtime_error("cannot run " TESSORIN_TOOL_PATH);
    }
    ToolRun run;
    run.exited = WIFEXITED(wait_status);
    // WEXITSTATUS has a meaning only after a normal exit, so a child ended by a signal gets -1.
    run.status = run.exited ? WEXITSTATUS(wait_status) : -1;
    const auto out = read_file(out_path);
    const auto err = read_file(err_path);
    run.out.assign(out.begin(), out.end());
    run.err.assign(err.begin(), err.end());
    return run;
}

} // namespace tessorin_test
