/*
 * Runs the tool in a child process with stdout and stderr sent to two files, waits for it, and
 * returns the contents of both with the way it ended. run_tool spawns the tool directly, while
 * run_tool_as forks and lets the child change its own limits, mounts and user before the exec.
 * Both finish in collect, which reads the files "out" and "err", so these names must agree
 * wherever the files are opened.
 */
#include "tools/tool_process.h"

#include "overlay_file/unprivileged.h"
#include "support/temp_dir.h"

#include <fcntl.h>
#include <filesystem>
#include <sched.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char **environ;

namespace tessorin_test {

// "a\n\nb" gives three lines, the middle one empty. A last line without a newline still counts, a
// final newline adds no empty line, and empty output gives no lines.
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

namespace {

ToolRun collect(const TempDir &capture, int wait_status) {
    ToolRun run;
    run.exited = WIFEXITED(wait_status);
    // WEXITSTATUS has a meaning only after a normal exit; a signal leaves -1, which no exit status
    // (0 to 255) can equal.
    run.status = run.exited ? WEXITSTATUS(wait_status) : -1;
    const auto out = read_file(capture.file("out"));
    const auto err = read_file(capture.file("err"));
    run.out.assign(out.begin(), out.end());
    run.err.assign(err.begin(), err.end());
    return run;
}

// In the child: the streams, the limits and the user of `setting`, then the tool.
[[noreturn]] void exec_tool(const TempDir &capture, const ToolSetting &setting,
                            std::vector<std::string> words) {
    // Opened before the change of user below: the descriptors stay usable even where the new user
    // could not open the files.
    const int out = open(capture.file("out").c_str(), O_WRONLY | O_CREAT, 0666);
    const int err = open(capture.file("err").c_str(), O_WRONLY | O_CREAT, 0666);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) {
        _exit(127);
    }
    if (setting.address_space != 0) {
        const rlimit limit{setting.address_space, setting.address_space};
        setrlimit(RLIMIT_AS, &limit);
    }
    // putenv keeps the pointer, not a copy, so the strings of `setting` must live until the exec.
    for (const std::string &variable : setting.env) {
        putenv(const_cast<char *>(variable.c_str()));
    }
    // Changing mounts needs root, so this comes before become. A new namespace may still share
    // mount events with the old one; without the recursive MS_PRIVATE, the change of /proc could
    // spread to the rest of the system.
    if (setting.proc != ToolSetting::kept &&
        (unshare(CLONE_NEWNS) != 0 ||
         mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
         (setting.proc == ToolSetting::unmounted
              ? umount2("/proc", MNT_DETACH)
              : mount("none", "/proc", "tmpfs", 0, nullptr)) != 0)) {
        _exit(126);
    }
    alarm(setting.seconds); // stays set across exec
    if (setting.user >= 0) {
        become(static_cast<uid_t>(setting.user));
    }
    std::vector<char *> argv;
    for (std::string &word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv fails. The parent sees 127 as an ordinary exit status, not as an
    // exception; 126 above marks a failed /proc setup.
    _exit(127);
}

} // namespace

// Copies the tool and the project's libraries it loads into `stage`, a folder that every
// user may enter, and returns the copy's path: the build tree may lie where another user
// cannot reach it (under /root, say). The copy finds the libraries through LD_LIBRARY_PATH,
// which goes before the build tree's run path.
std::string stage_tool(const TempDir &stage) {
    namespace fs = std::filesystem;
    for (const char *file : {TESSORIN_TOOL_PATH, TESSORIN_LIBRARY_PATH, TESSORIN_PLATFORM_PATH}) {
        fs::copy_file(file, fs::path(stage.path()) / fs::path(file).filename());
    }
    fs::permissions(stage.path(), fs::perms::owner_all | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
    return stage.file(fs::path(TESSORIN_TOOL_PATH).filename());
}

ToolRun run_tool_as(const ToolSetting &setting, const std::vector<std::string> &arguments) {
    const TempDir capture;
    const TempDir stage;
    ToolSetting run = setting;
    std::vector<std::string> words{TESSORIN_TOOL_PATH};
    // Only a run as another user needs the copy. The library path goes into `run`, because
    // `setting` is the caller's and const.
    if (setting.user >= 0) {
        words[0] = stage_tool(stage);
        run.env.push_back("LD_LIBRARY_PATH=" + stage.path());
    }
    words.insert(words.end(), arguments.begin(), arguments.end());
    const pid_t child = fork();
    if (child == 0) {
        exec_tool(capture, run, words);
    }
    int wait_status = 0;
    if (child < 0 || waitpid(child, &wait_status, 0) != child) {
        throw std::runtime_error("cannot run " TESSORIN_TOOL_PATH);
    }
    return collect(capture, wait_status);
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
    // These pointers lead into the strings of `words`, which must not change from here until the
    // spawn.
    std::vector<char *> argv;
    for (std::string &word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int wait_status = 0;
    // posix_spawn returns its error number directly; after a failure there is no child to wait
    // for, so it is tested first.
    if (spawned != 0 || waitpid(child, &wait_status, 0) != child) {
        throw std::runtime_error("cannot run " TESSORIN_TOOL_PATH);
    }
    return collect(capture, wait_status);
}

} // namespace tessorin_test
