// What a folder holds, entry by entry, so that a target can tell what a call changed.
#ifndef TESSORIN_FUZZ_FOLDER_SNAPSHOT_H
#define TESSORIN_FUZZ_FOLDER_SNAPSHOT_H

#include "support/temp_dir.h"

#include <map>
#include <string>
#include <sys/types.h>

namespace tessorin_fuzz {

struct EntryState {
    mode_t type = 0;      // S_IFREG, S_IFDIR, S_IFLNK, S_IFIFO... (not followed)
    std::string contents; // a regular file's bytes, a link's target; empty otherwise
    bool operator==(const EntryState &) const = default;
};

using FolderSnapshot = std::map<std::string, EntryState>;

// The entries of `folder` (not recursive), by name.
FolderSnapshot snapshot_folder(const tessorin_test::TempDir &folder);

} // namespace tessorin_fuzz

#endif
