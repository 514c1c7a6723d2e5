/*
 * Looks up a name relative to an open folder descriptor and tells an absent entry from a symbolic
 * link that leads nowhere or in circles. entry_status queries the entry itself first and then, for
 * a link, what it leads to. Failures and unsuitable kinds come back as a kind with a fault text,
 * not as exceptions.
 */
#include "tessorin_tool/folder/file_status.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace tessorin_tool {

namespace {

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

// What the entry leads to when its status cannot be queried although the entry is there.
void classify_failure(int error, FileStatus &result) {
    // ENOENT can only mean a link's missing target here, because entry_status handles an absent
    // entry itself.
    if (error == ENOENT) {
        result.kind = FileStatus::dangling;
        result.fault = "a symbolic link to nothing";
    } else if (error == ELOOP) {
        result.kind = FileStatus::loop;
        result.fault = "a loop of symbolic links";
    } else {
        result.kind = FileStatus::unknown;
        result.fault = std::string("cannot be queried: ") + std::strerror(error);
    }
}

} // namespace

// The mode must not be a regular file's: kind_of would call it a device.
std::string not_regular_fault(mode_t mode) {
    return std::string("not a regular file (") + kind_of(mode) + ")";
}

FileStatus entry_status(int folder, const std::string &name) {
    FileStatus result;
    result.name = name;
    struct stat own {};
    // Without following links, ENOENT means that the name itself is absent.
    if (fstatat(folder, name.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) {
            classify_failure(errno, result);
        } else {
            result.fault = "missing";
        }
        return result;
    }
    // These identify the entry itself, so for a link they are the link's own, while the kind,
    // length and time below are its target's.
    result.device = own.st_dev;
    result.inode = own.st_ino;
    // Starting from a copy lets an entry that is no link go without a second query.
    struct stat status = own;
    if (S_ISLNK(own.st_mode) && fstatat(folder, name.c_str(), &status, 0) != 0) {
        classify_failure(errno, result);
        return result;
    }
    result.kind = S_ISREG(status.st_mode)   ? FileStatus::regular
                  : S_ISDIR(status.st_mode) ? FileStatus::directory
                                            : FileStatus::other;
    if (result.kind != FileStatus::regular) {
        result.fault = not_regular_fault(status.st_mode);
    }
    result.length = static_cast<uint64_t>(status.st_size);
    result.modified = status.st_mtim;
    return result;
}

bool modified_before(const FileStatus &a, const FileStatus &b) {
    // A strict order: two files with the same seconds and nanoseconds are not before each other
    // either way round.
    return a.modified.tv_sec != b.modified.tv_sec ? a.modified.tv_sec < b.modified.tv_sec
                                                  : a.modified.tv_nsec < b.modified.tv_nsec;
}

} // namespace tessorin_tool
