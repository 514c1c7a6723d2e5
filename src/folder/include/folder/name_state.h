// What stands under an overlay file's name, and so what a request does about it: the one
// decision that tessorin() makes and that the tool's render and check report.
#ifndef TESSORIN_FOLDER_NAME_STATE_H
#define TESSORIN_FOLDER_NAME_STATE_H

#include <sys/stat.h>

namespace tsr {

enum class NameHolds {
    // Nothing: the request builds the overlay and saves it only while nothing stands there.
    nothing,
    // Anything but an unfinished save (an overlay, an empty file, a folder, a link, a FIFO,
    // another user's unreadable file): the answer, served as it is.
    answer,
    // A regular file right under the name, readable by the caller, that begins with the
    // unfinished mark: built again, and replaced only while it is that very file.
    unfinished,
    // A link whose target is missing, or a name that cannot be looked at: built, though
    // the save cannot put anything there.
    unusable,
};

struct NameState {
    NameHolds holds;
    struct stat node; // what stands under the name, links not followed (for unfinished)
};

// Looks at `name` in `folder` (a handle, or AT_FDCWD for a path). Opens nothing but a
// regular file examined first, and reads no more than its first four bytes.
NameState examine_name(int folder, const char *name) noexcept;

} // namespace tsr

#endif
