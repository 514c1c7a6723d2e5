// The states that a power cut during a recorded order of file-system effects (FsRecording)
// may leave in one folder, on a file system that journals its metadata in order and writes
// data back page by page: the cut falls anywhere in the order; the metadata operations
// (names, and each change of a file's size) persist up to a prefix, which a sync of a file
// extends to that file's last change of size; data not made durable by a later sync of its
// file persists per 4096-byte page, in any subset of the pages written since that sync; a
// name shows its file's persisted data at its persisted size.
#ifndef TESSORIN_TESTS_SUPPORT_CRASH_STATES_H
#define TESSORIN_TESTS_SUPPORT_CRASH_STATES_H

#include "support/fs_record.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace tessorin_test {

constexpr std::size_t kPageBytes = 4096;

// What stands under a name: its kind, a regular file's bytes, and whether it is the very file
// that stood there before the recording.
struct CrashEntry {
    mode_t type = S_IFREG;
    std::vector<uint8_t> bytes;
    bool untouched = false;
    bool operator==(const CrashEntry &) const = default;
};

using CrashFolder = std::map<std::string, CrashEntry>;

// The entries of `folder` as they stand, with their files and their bytes, before a recording.
struct FolderBefore {
    FileId folder;
    std::map<std::string, FileId> files;
    CrashFolder entries;
};

FolderBefore folder_before(const std::string &folder);

// The entries of `folder` as they stand now (`untouched` is false for all).
CrashFolder folder_now(const std::string &folder);

// Calls `check` with each state that a cut during `effects` can leave, and a description of
// the cut; returns how many states that was. The subsets of lost pages are those of the file
// under `watched` (the other files' bytes are as at their last sync).
std::size_t for_each_crash_state(
    const FolderBefore &before, const std::vector<FsEffect> &effects, const std::string &watched,
    const std::function<void(const CrashFolder &state, const std::string &cut)> &check);

// The state after every effect, all of it persisted.
CrashFolder state_after(const FolderBefore &before, const std::vector<FsEffect> &effects);

} // namespace tessorin_test

#endif
