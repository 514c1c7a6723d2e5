// What stands under a name in an overlay folder, with symbolic links followed as the
// library's status queries and file opens follow them.
#ifndef TESSORIN_TOOL_FILE_STATUS_H
#define TESSORIN_TOOL_FILE_STATUS_H

#include <cstdint>
#include <ctime>
#include <string>

namespace tessorin_tool {

struct FileStatus {
    enum Kind { missing, regular, directory, other, unknown } kind = missing;
    // directory, other: "not a regular file (a directory)"; unknown: the error
    std::string fault;
    uint64_t length = 0;
    timespec modified{};
};

FileStatus file_status(const std::string &path);

// True when `a` was modified before `b`.
bool modified_before(const FileStatus &a, const FileStatus &b);

} // namespace tessorin_tool

#endif
