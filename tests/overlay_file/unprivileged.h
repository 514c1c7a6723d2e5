// Saves as unprivileged users: root passes through every permission bit, so the cases that
// depend on modes run their saves in child processes that have given root up. A test that
// runs as an ordinary user already saves as itself, and cases that need a second user are
// skipped.
#ifndef TESSORIN_TESTS_OVERLAY_FILE_UNPRIVILEGED_H
#define TESSORIN_TESTS_OVERLAY_FILE_UNPRIVILEGED_H

#include <grp.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <utility>

namespace tessorin_test {

inline bool is_root() {
    return geteuid() == 0;
}

// The user the saves run as, and a second one, each with a group of the same number.
inline uid_t saving_user() {
    return is_root() ? 65534 : geteuid();
}
constexpr uid_t kOtherUser = 65533;

// In a child process: becomes `user` for good (when root and not that user already; else
// stays as it is).
inline void become(uid_t user) {
    if (!is_root() || user == geteuid()) {
        return;
    }
    if (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0) {
        throw std::runtime_error("cannot become user " + std::to_string(user));
    }
}

// Gives `path` to `user` (when root) with the permission bits `mode`.
inline void give(const std::string &path, uid_t user, mode_t mode) {
    if ((is_root() && chown(path.c_str(), user, user) != 0) || chmod(path.c_str(), mode) != 0) {
        throw std::runtime_error("cannot give " + path + " to user " + std::to_string(user));
    }
}

// Sets a folder's permission bits for the life of the object and gives 0700 back, so that the
// folder can be listed and removed as the test's own user afterwards.
class FolderMode {
  public:
    FolderMode(std::string folder, mode_t mode) : folder_(std::move(folder)) {
        if (chmod(folder_.c_str(), mode) != 0) {
            throw std::runtime_error("cannot chmod " + folder_);
        }
    }
    ~FolderMode() { chmod(folder_.c_str(), 0700); }
    FolderMode(const FolderMode &) = delete;
    FolderMode &operator=(const FolderMode &) = delete;

  private:
    std::string folder_;
};

} // namespace tessorin_test

#endif
