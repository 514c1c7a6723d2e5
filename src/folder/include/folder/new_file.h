// Saving a file whole: the new file is written and synced apart from the name, and takes
// the name only when it is complete, so that the name never shows a part of it. The
// library's saves of overlay files and the tool's saves of its files share it.
#ifndef TESSORIN_FOLDER_NEW_FILE_H
#define TESSORIN_FOLDER_NEW_FILE_H

#include "folder/write_signals.h"

#include <cstddef>
#include <cstdint>
#include <sys/stat.h>

namespace tsr {

// What a file holds: two pieces one after the other (an overlay's header and rows).
struct FileContents {
    const uint8_t *first;
    std::size_t first_bytes;
    const uint8_t *second;
    std::size_t second_bytes;

    uint64_t bytes() const noexcept { return uint64_t{first_bytes} + second_bytes; }
};

// What a save did.
enum class SaveResult {
    written,  // the name holds the whole new file
    answered, // something else appeared under the name meanwhile; it is left as it is
    changed,  // the name holds another file than the one to be replaced; nothing changed
    refused,  // the folder takes no new file, or no rename over the old one; nothing changed
    failed,   // nothing changed
};

// Whether a file of `bytes` bytes is within this process's file-size limit, so that no
// write of it can fail with EFBIG and raise SIGXFSZ.
bool within_file_size_limit(uint64_t bytes) noexcept;

// The permission bits that a file replacing `old` gets: its permission bits, never its
// set-uid, set-gid or sticky bit, and no write for others when `old` is another user's.
mode_t kept_bits(const struct stat &old) noexcept;

// Saves `contents` as `name` in `folder` (a handle) through a new file beside it, after
// removing the temporaries that dead writers of this user left for `name`.
// - `replacing` null: nothing stood under the name. The new file takes it only while
//   nothing stands there (else `answered`), with the bits of a file created with 0666
//   under the caller's umask (or the folder's default ACL).
// - Else the status of the regular file under the name: the new file gets kept_bits() and
//   is renamed over it, when `held` (a descriptor of that file, or -1) is still under the
//   name then (else `changed`).
// The new file is unnamed while it is written where the file system has unnamed files and
// /proc is procfs, so that a killed writer leaves nothing; else it stands under a temporary
// name (temp_name.h), created exclusively and never through a link, locked by its writer,
// with no permission for group or others until it takes the name.
SaveResult save_new_file(int folder, const char *name, const FileContents &contents,
                         const struct stat *replacing, int held, WriteSignals &signals) noexcept;

// Removes from `folder` (a handle) the temporary files for `name` that dead writers of this
// user left: regular files of this user whose lock can be taken (a writer holds an
// exclusive flock on its temporary until it is renamed or removed), and FIFOs of this user
// (made for an instant to learn the umask). Needs a folder that can be listed; failures are
// not reported.
void remove_dead_temps(int folder, const char *name) noexcept;

} // namespace tsr

#endif
