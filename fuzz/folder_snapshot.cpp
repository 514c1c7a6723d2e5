/*
 * Records each entry's type by lstat, plus a regular file's bytes or a link's target, so that
 * snapshots from before and after a call compare with ==.
 */
#include "folder_snapshot.h"

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace tessorin_fuzz {

namespace {

EntryState entry_state(const std::string &path) {
    struct stat status {};
    // An entry that cannot be examined gets type 0 and no contents.
    if (lstat(path.c_str(), &status) != 0) {
        return {};
    }
    EntryState state{status.st_mode & S_IFMT, {}};
    // A FIFO keeps its type alone: opening one to read could block.
    if (S_ISREG(status.st_mode)) {
        const auto bytes = tessorin_test::read_file(path);
        state.contents.assign(bytes.begin(), bytes.end());
    } else if (S_ISLNK(status.st_mode)) {
        char target[PATH_MAX];
        const ssize_t length = readlink(path.c_str(), target, sizeof target);
        state.contents.assign(target, length > 0 ? static_cast<std::size_t>(length) : 0);
    }
    return state;
}

} // namespace

FolderSnapshot snapshot_folder(const tessorin_test::TempDir &folder) {
    FolderSnapshot snapshot;
    for (const std::string &name : folder.entries()) {
        snapshot[name] = entry_state(folder.file(name));
    }
    return snapshot;
}

} // namespace tessorin_fuzz
