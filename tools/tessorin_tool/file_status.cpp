/*
 * Queries a path with stat, which follows symbolic links, and turns the answer into a FileStatus:
 * a kind, a fault text for whatever is not a regular file, and the length and time used for
 * comparisons. Failures are returned as values, not thrown.
 */
#include "file_status.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace tessorin_tool {

namespace {

// Expects a mode that is not a regular file's, which would fall through to "a device".
const char *kind_of(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a directory";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "a device";
}

} // namespace

FileStatus file_status(const std::string &path) {
    struct stat status {};
    FileStatus result;
    if (stat(path.c_str(), &status) != 0) {
        // ENOENT also covers a symbolic link whose target is gone, so such a link counts as
        // missing here.
        result.kind = errno == ENOENT ? FileStatus::missing : FileStatus::unknown;
        result.fault = errno == ENOENT ? "missing" : std::strerror(errno);
        return result;
    }
    result.kind = S_ISREG(status.st_mode)   ? FileStatus::regular
                  : S_ISDIR(status.st_mode) ? FileStatus::directory
                                            : FileStatus::other;
    if (result.kind != FileStatus::regular) {
        result.fault = std::string("not a regular file (") + kind_of(status.st_mode) + ")";
    }
    result.length = static_cast<uint64_t>(status.st_size);
    result.modified = status.st_mtim;
    return result;
}

bool modified_before(const FileStatus &a, const FileStatus &b) {
    // Nanoseconds decide only between equal seconds: 10 s + 900 ns is before 11 s + 100 ns. Equal
    // times give false.
    return a.modified.tv_sec != b.modified.tv_sec ? a.modified.tv_sec < b.modified.tv_sec
                                                  : a.modified.tv_nsec < b.modified.tv_nsec;
}

} // namespace tessorin_tool
