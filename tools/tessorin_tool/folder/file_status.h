// What stands under a name in an overlay folder, as the library's status queries and file
// opens see it (links followed), and what the entry itself is, for a later removal.
#ifndef TESSORIN_TOOL_FILE_STATUS_H
#define TESSORIN_TOOL_FILE_STATUS_H

#include <cstdint>
#include <ctime>
#include <string>
#include <sys/types.h>

namespace tessorin_tool {

struct FileStatus {
    // dangling: a symbolic link to nothing; loop: links that never end; unknown: a status
    // that cannot be queried (no search permission, say)
    enum Kind { missing, regular, directory, other, dangling, loop, unknown } kind = missing;
    // every kind but regular and missing: why requests cannot read it, as "not a regular
    // file (a FIFO)" or "a symbolic link to nothing"
    std::string fault;
    uint64_t length = 0;
    timespec modified{};
    // The entry itself, link or not: its name and identity.
    std::string name;
    dev_t device = 0;
    ino_t inode = 0;
};

// "not a regular file (a FIFO)", for a node of `mode` that is no regular file.
std::string not_regular_fault(mode_t mode);

// The status of entry `name` of the folder open as `folder`.
FileStatus entry_status(int folder, const std::string &name);

// True when `a` was modified before `b`.
bool modified_before(const FileStatus &a, const FileStatus &b);

} // namespace tessorin_tool

#endif
