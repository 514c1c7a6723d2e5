// Overlay folders that a second user prepared, for the tests of the tool on them: the
// folder given to that user beside a file of root's own, and the second user's means.
#ifndef TESSORIN_TESTS_TOOLS_HOSTILE_FIXTURE_H
#define TESSORIN_TESTS_TOOLS_HOSTILE_FIXTURE_H

#include "overlay_file/unprivileged.h"
#include "support/temp_dir.h"
#include "tools/folder_fixture.h"
#include "tools/tool_process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tessorin_test {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true; // a sanitizer's shadow memory needs more than the limit
#else
constexpr bool kSanitized = false;
#endif

constexpr uint64_t kGiB = uint64_t{1} << 30;

// Runs `prepare` as the second user (when root), in a child process.
inline void as_other_user(const std::function<void()> &prepare) {
    const pid_t child = fork();
    if (child == 0) {
        become(kOtherUser);
        prepare();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the preparation failed";
}

// An overlay folder with the overlay files 12x8_12x8 and 6x4_12x8, given to the second user,
// in a temporary folder that every user may enter; root's own files beside it.
struct HostileFolder {
    HostileFolder() : path(dir.file("overlay")), victim(dir.file("roots-file")) {
        chmod(dir.path().c_str(), 0755);
        make_overlay_folder(path, {"12x8", "6x4"});
        write_text(victim, "root's own\n");
        chmod(victim.c_str(), 0600);
        for (const auto &entry : std::filesystem::recursive_directory_iterator(path)) {
            chmod(entry.path().c_str(), 0644);
        }
        chmod(path.c_str(), 0755);
        if (is_root()) {
            for (const auto &entry : std::filesystem::recursive_directory_iterator(path)) {
                lchown(entry.path().c_str(), kOtherUser, kOtherUser);
            }
            lchown(path.c_str(), kOtherUser, kOtherUser);
        }
    }
    std::string at(const std::string &name) const { return path + "/" + name; }

    const TempDir dir;
    const std::string path;
    const std::string victim;
};

inline ToolRun run(const std::vector<std::string> &arguments, int user = -1, uint64_t limit = 0,
                   std::vector<std::string> env = {}) {
    return run_tool_as({user, limit, 60, std::move(env)}, arguments);
}

inline void fifo(const std::string &path) {
    std::filesystem::remove(path);
    ASSERT_EQ(mkfifo(path.c_str(), 0666), 0) << path;
}

inline void link_to(const std::string &target, const std::string &path) {
    std::filesystem::remove(path);
    std::filesystem::create_symlink(target, path);
}

// A file of `length` bytes, all holes, that begins with `start`.
inline void sparse(const std::string &path, const std::vector<uint8_t> &start, uint64_t length) {
    write_file(path, start);
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(length)), 0) << path;
}

// The environment that preloads plant_hook.c into the tool, with `settings` for it.
inline std::vector<std::string> planting(std::vector<std::string> settings) {
    std::string asan = "ASAN_OPTIONS=verify_asan_link_order=0";
    if (const char *options = std::getenv("ASAN_OPTIONS")) {
        asan += std::string(":") + options;
    }
    settings.insert(settings.begin(), {"LD_PRELOAD=" TESSORIN_PLANT_HOOK_PATH, asan});
    return settings;
}

} // namespace tessorin_test

#endif
