#include "folder/name_state.h"

#include "folder/examined_open.h"
#include "folder/overlay_folder.h"

namespace tsr {

namespace {

// Whether `name` in `folder` (a regular file open as `node`, `status` its status) begins
// with the unfinished mark; a file that this caller cannot read is someone's answer.
bool begins_unfinished(int node, const struct stat &status, int folder, const char *name) noexcept {
    if (status.st_size < static_cast<off_t>(kOverlayMagicBytes)) {
        return false;
    }
    const Descriptor fd = reopen(node, status, folder, name, O_RDONLY);
    uint8_t start[kOverlayMagicBytes];
    return fd >= 0 &&
           retry_interrupted([&] { return ::pread(fd, start, sizeof start, 0); }) ==
               static_cast<ssize_t>(sizeof start) &&
           marks_unfinished_save(start);
}

} // namespace

NameState examine_name(int folder, const char *name) noexcept {
    NameState state{NameHolds::answer, {}};
    const Descriptor node = look_at(folder, name, false, &state.node);
    if (node < 0) {
        state.holds = errno == ENOENT ? NameHolds::nothing : NameHolds::unusable;
    } else if (S_ISLNK(state.node.st_mode)) {
        struct stat target {};
        state.holds =
            ::fstatat(folder, name, &target, 0) == 0 ? NameHolds::answer : NameHolds::unusable;
    } else if (S_ISREG(state.node.st_mode) && begins_unfinished(node, state.node, folder, name)) {
        state.holds = NameHolds::unfinished;
    }
    return state;
}

} // namespace tsr
