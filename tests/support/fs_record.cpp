/*
 * Notes what successful file calls did, as a list of FsEffect that can be replayed later. The
 * hooks call in here around the real call: write_start, name_taken and file_under gather
 * beforehand what the call would change, and the other functions take that value and the call's
 * result afterwards. All of them share one log and one flag, which FsRecording switches on and
 * off. While the flag is off, nothing is added to the log.
 */
#include "support/fs_record.h"

#include "support/call_log.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tessorin_test {

namespace {

CallLog<FsEffect> effects_seen;
std::atomic<bool> recording{false};

// Keeps errno as the hooked call left it while the recorder makes calls of its own.
class KeptErrno {
  public:
    KeptErrno() : error_(errno) {}
    ~KeptErrno() { errno = error_; }
    KeptErrno(const KeptErrno &) = delete;
    KeptErrno &operator=(const KeptErrno &) = delete;

  private:
    int error_;
};

FileId id_of(const struct stat &status) {
    return {status.st_dev, status.st_ino};
}

// `id` is written only when the result is true.
bool regular_file(int fd, FileId *id) {
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        return false;
    }
    *id = id_of(status);
    return true;
}

// The folder that `name` (relative to `folder`) stands in, and its last part.
FsEffect named(FsEffect::Kind kind, int folder, const char *name) {
    FsEffect effect;
    effect.kind = kind;
    const std::string path = name;
    const std::size_t slash = path.rfind('/');
    // The slash stays on the folder part, so "/a" gives "/" and not an empty path. "sub/a" gives
    // "sub/" and the name "a", while a bare "a" is looked up in ".".
    const std::string in = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    effect.name = slash == std::string::npos ? path : path.substr(slash + 1);
    struct stat status {};
    // Follows symbolic links to reach the real folder. If the lookup fails, `folder` keeps its
    // zero identity.
    if (fstatat(folder, in.c_str(), &status, 0) == 0) {
        effect.folder = id_of(status);
    }
    return effect;
}

std::string last_part(const char *name) {
    const std::string path = name;
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// After a call on the regular file `fd`: the effect that `describe` fills in, if it succeeded.
template <class Describe> void record_on_file(int fd, bool succeeded, Describe describe) {
    // Declared first and so destroyed last, after the recorder's own calls, which may have changed
    // errno. This holds on every way out of the function.
    const KeptErrno kept;
    FsEffect effect;
    if (recording && succeeded && regular_file(fd, &effect.file)) {
        describe(effect);
        effects_seen.record(std::move(effect));
    }
}

// After a call that gave `name` a file: that file, found under the name.
void record_file_named(FsEffect::Kind kind, mode_t type, int folder, const char *name, int result) {
    const KeptErrno kept;
    struct stat status {};
    // The lookup comes after the call because the name did not lead to this file before it. Not
    // following links identifies the entry itself.
    if (!recording || result != 0 || fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return;
    }
    FsEffect effect = named(kind, folder, name);
    effect.file = id_of(status);
    effect.type = type;
    effects_seen.record(std::move(effect));
}

} // namespace

FsRecording::FsRecording() {
    // The log is started before the flag lets hooks add to it; the destructor goes the other way
    // round.
    effects_seen.start();
    recording = true;
}

FsRecording::~FsRecording() {
    recording = false;
    effects_seen.stop();
}

std::vector<FsEffect> FsRecording::effects() const {
    return effects_seen.entries();
}

namespace fs_record {

// Must run before the write, which moves the file position. The -1 makes `wrote` skip the call.
off_t write_start(int fd) {
    const KeptErrno kept;
    FileId id;
    return recording && regular_file(fd, &id) ? lseek(fd, 0, SEEK_CUR) : -1;
}

void wrote(int fd, off_t start, const void *data, long written) {
    // Copies the count actually written, not the count asked for: if 4 of 10 bytes went out, the
    // effect holds 4. Failed and empty writes are left out.
    record_on_file(fd, start >= 0 && written > 0, [&](FsEffect &effect) {
        const auto *bytes = static_cast<const uint8_t *>(data);
        effect.kind = FsEffect::Kind::write;
        effect.offset = start;
        effect.bytes.assign(bytes, bytes + written);
    });
}

void truncated(int fd, off_t size, int result) {
    record_on_file(fd, result == 0, [&](FsEffect &effect) {
        effect.kind = FsEffect::Kind::truncate;
        effect.size = size;
    });
}

// Both kinds of sync are recorded alike; crash_states.cpp uses `data_only` only to word its
// descriptions.
void synced(int fd, bool data_only, int result) {
    record_on_file(fd, result == 0, [&](FsEffect &effect) {
        effect.kind = FsEffect::Kind::sync;
        effect.data_only = data_only;
    });
}

// Has to be asked before openat, since afterwards a file just made and one that was already there
// look the same.
bool name_taken(int folder, const char *name) {
    const KeptErrno kept;
    struct stat status {};
    return recording && fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) == 0;
}

void opened(int folder, const char *name, int flags, bool taken_before, int fd) {
    const KeptErrno kept;
    // On Linux O_TMPFILE includes the O_DIRECTORY bit, so all its bits are compared; a plain test
    // for nonzero would also match an ordinary open of a folder.
    const bool unnamed = (flags & O_TMPFILE) == O_TMPFILE;
    if (!recording || fd < 0 || (!unnamed && ((flags & O_CREAT) == 0 || taken_before))) {
        return;
    }
    // With O_TMPFILE, `name` is the folder to create in and not the file's name, so neither is
    // recorded.
    FsEffect effect = unnamed ? FsEffect{} : named(FsEffect::Kind::create, folder, name);
    effect.kind = FsEffect::Kind::create;
    if (regular_file(fd, &effect.file)) {
        effects_seen.record(std::move(effect));
    }
}

void made_fifo(int folder, const char *name, int result) {
    record_file_named(FsEffect::Kind::create, S_IFIFO, folder, name, result);
}

// The new name leads to the same inode as the old one, so looking it up gives the identity of the
// linked file.
void linked(int to_folder, const char *to, int result) {
    record_file_named(FsEffect::Kind::link, S_IFREG, to_folder, to, result);
}

// Called before the name changes, because afterwards it no longer leads to the file. A zero
// identity means that nothing was found or no recording is on.
FileId file_under(int folder, const char *name) {
    const KeptErrno kept;
    struct stat status {};
    return recording && fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) == 0 ? id_of(status)
                                                                                 : FileId{};
}

void renamed(int folder, const char *from, const char *to, FileId file, int result) {
    const KeptErrno kept;
    if (recording && result == 0) {
        FsEffect effect = named(FsEffect::Kind::rename, folder, from);
        // Only the source folder is identified; of the target just the last part is kept, so a
        // replay takes both names to be in one folder.
        effect.to = last_part(to);
        effect.file = file;
        effects_seen.record(std::move(effect));
    }
}

void unlinked(int folder, const char *name, FileId file, int result) {
    const KeptErrno kept;
    if (recording && result == 0) {
        FsEffect effect = named(FsEffect::Kind::unlink, folder, name);
        // The identity comes from the earlier file_under call, as the name is already gone here.
        effect.file = file;
        effects_seen.record(std::move(effect));
    }
}

} // namespace fs_record

} // namespace tessorin_test
