// A recording layer under the --wrap hooks: while an FsRecording is alive, the hooks of the
// calls that change files (write, ftruncate, fsync, fdatasync, openat that creates, mkfifoat,
// linkat, renameat, unlinkat) pass each call on and record what it did, with enough data to
// replay it: which file (device and inode) or name, the offset and bytes of a write, the size
// of a cut. Only calls that succeed, and only their effect on regular files and on names, are
// recorded.
#ifndef TESSORIN_TESTS_SUPPORT_FS_RECORD_H
#define TESSORIN_TESTS_SUPPORT_FS_RECORD_H

#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace tessorin_test {

struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const FileId &) const = default;
};

struct FsEffect {
    enum class Kind {
        create,   // a new file: `name` in `folder`, or no name (O_TMPFILE); `type` its kind
        write,    // `bytes` at `offset` of `file`
        truncate, // `file` cut or extended to `size`
        sync,     // fsync or fdatasync of `file` (`data_only`)
        link,     // `file` takes `name` in `folder` as well
        rename,   // `name` in `folder` becomes `to`, replacing what stood there
        unlink,   // `name` in `folder` goes
    };
    Kind kind = Kind::write;
    FileId file;
    FileId folder;
    std::string name;
    std::string to;
    mode_t type = S_IFREG;
    off_t offset = 0;
    std::vector<uint8_t> bytes;
    off_t size = 0;
    bool data_only = false;
};

// Records from its construction to its destruction. One recording at a time.
class FsRecording {
  public:
    FsRecording();
    ~FsRecording();
    FsRecording(const FsRecording &) = delete;
    FsRecording &operator=(const FsRecording &) = delete;

    std::vector<FsEffect> effects() const;
};

// For the hooks. Each keeps errno as the call left it. `folder` and `name` are the call's
// own arguments.
namespace fs_record {

// Before a write: where it starts (-1 while nothing is recorded or `fd` is no regular file).
off_t write_start(int fd);
void wrote(int fd, off_t start, const void *data, long written);
void truncated(int fd, off_t size, int result);
void synced(int fd, bool data_only, int result);
// Before a call that may create, replace or remove a name: whether something stands there.
bool name_taken(int folder, const char *name);
// After openat: a file it made (O_TMPFILE, or O_CREAT where the name was free).
void opened(int folder, const char *name, int flags, bool taken_before, int fd);
void made_fifo(int folder, const char *name, int result);
void linked(int to_folder, const char *to, int result);
// Before a rename or unlink: the file under `name`.
FileId file_under(int folder, const char *name);
void renamed(int folder, const char *from, const char *to, FileId file, int result);
void unlinked(int folder, const char *name, FileId file, int result);

} // namespace fs_record

} // namespace tessorin_test

#endif
