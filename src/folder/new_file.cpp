#include "folder/new_file.h"

#include "folder/examined_open.h"
#include "folder/temp_name.h"

#include <cstdio>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/syscall.h>

namespace tsr {

namespace {

// Another writer's or a planted file takes a temporary name only by chance, so a few tries
// are enough unless the folder refuses new files altogether.
constexpr unsigned kNameTries = 16;
constexpr unsigned kRenameNoReplace = 1;
constexpr mode_t kOwnerOnly = 0600;

bool refusal(int error) noexcept {
    return error == EACCES || error == EPERM || error == EROFS;
}

// An exclusive rename (Linux 3.15), for file systems without hard links.
int rename_exclusive(int folder, const char *from, const char *to) noexcept {
    return static_cast<int>(syscall(SYS_renameat2, folder, from, folder, to, kRenameNoReplace));
}

bool set_bits(int fd, mode_t bits, mode_t *now) noexcept {
    if (bits == *now) {
        return true;
    }
    if (fchmod(fd, bits) != 0) {
        return false;
    }
    *now = bits;
    return true;
}

// The bits that a file created with 0666 gets in `folder`, as the kernel applies the umask
// (or the folder's default ACL) to a FIFO made for an instant: nobody can reach data
// through it. False where the folder takes no FIFO (FAT, whose files have the bits that the
// mount gives).
bool creation_bits(int folder, const char *name, mode_t *bits) noexcept {
    char probe[kTempNameBytes];
    for (unsigned attempt = 0; attempt < kNameTries; ++attempt) {
        temp_name(name, attempt, probe);
        if (mkfifoat(folder, probe, 0666) == 0) {
            struct stat status {};
            const bool seen = fstatat(folder, probe, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                              S_ISFIFO(status.st_mode);
            unlinkat(folder, probe, 0);
            *bits = status.st_mode & 0777;
            if (seen) {
                return true;
            }
            continue; // another writer's cleaner took it for a leftover
        }
        if (errno != EEXIST) {
            break;
        }
    }
    return false;
}

// The new file, from its creation until it stands under the name or is gone again.
class NewFile {
  public:
    NewFile(int folder, const char *name) noexcept : folder_(folder), name_(name) {}
    NewFile(const NewFile &) = delete;
    NewFile &operator=(const NewFile &) = delete;
    ~NewFile() { discard(); }

    // An unnamed file (O_TMPFILE), where the file system has them and /proc can name it
    // later: linkat through its /proc/self/fd entry needs no privilege.
    bool create_unnamed() noexcept {
        fd_.reset(retry_interrupted(
            [&] { return openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666); }));
        struct stat status {};
        if (fd_ < 0 || fstat(fd_, &status) != 0) {
            refused_ = fd_ < 0 && refusal(errno);
            fd_.reset();
            return false;
        }
        bits_ = status.st_mode & 07777;
        new_bits_ = bits_;
        if (!proc_fd_path(fd_, proc_path_)) {
            fd_.reset(); // an unnamed file that nothing can name goes with its descriptor
            return false;
        }
        return true;
    }

    // A file under a temporary name of its own, created exclusively and never through a
    // link or node that stands there, owner read and write alone, locked as its writer's.
    // A cleaner of this user that locked it first takes it for a dead writer's: then it is
    // dropped and another name is tried.
    bool create_named(const mode_t *new_bits) noexcept {
        for (unsigned attempt = 0; attempt < kNameTries; ++attempt) {
            temp_name(name_, attempt, temp_);
            fd_.reset(retry_interrupted([&] {
                return openat(folder_, temp_, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              kOwnerOnly);
            }));
            if (fd_ < 0) {
                refused_ = refusal(errno);
                if (errno == EEXIST) {
                    continue;
                }
                break;
            }
            // Where the file system has no flock at all, cleaners cannot lock either.
            if ((flock(fd_, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) &&
                names_file(folder_, temp_, fd_)) {
                struct stat status {};
                bits_ = fstat(fd_, &status) == 0 ? status.st_mode & 07777 : kOwnerOnly;
                new_bits_ = new_bits != nullptr ? *new_bits : bits_;
                return true;
            }
            discard();
        }
        temp_[0] = '\0';
        return false;
    }

    bool refused() const noexcept { return refused_; }
    bool unnamed() const noexcept { return temp_[0] == '\0'; }
    // Whether an unnamed file could not be given a name, which a named one may mend.
    bool naming_failed() const noexcept { return naming_failed_; }

    bool write(const FileContents &contents, WriteSignals &signals) noexcept {
        return write_all(fd_, contents.first, contents.first_bytes, signals) &&
               write_all(fd_, contents.second, contents.second_bytes, signals) &&
               retry_interrupted([&] { return fsync(fd_); }) == 0;
    }

    // The file takes the name while nothing stands there. Without hard links (FAT), an
    // exclusive rename serves; where that is missing too (before Linux 3.15), a plain
    // rename, which may replace what appeared in that instant but never writes through it.
    SaveResult take_free_name() noexcept {
        if (!set_bits(fd_, new_bits_, &bits_)) {
            return SaveResult::failed;
        }
        if (unnamed()) {
            if (linkat(AT_FDCWD, proc_path_, folder_, name_, AT_SYMLINK_FOLLOW) == 0) {
                return SaveResult::written;
            }
            naming_failed_ = errno != EEXIST;
            return errno == EEXIST ? SaveResult::answered : SaveResult::failed;
        }
        if (linkat(folder_, temp_, folder_, name_, 0) != 0) {
            if (errno == EEXIST) {
                return SaveResult::answered;
            }
            if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK) {
                return SaveResult::failed;
            }
            if (rename_exclusive(folder_, temp_, name_) != 0) {
                if (errno == EEXIST) {
                    return SaveResult::answered;
                }
                if ((errno != ENOSYS && errno != EINVAL) ||
                    renameat(folder_, temp_, folder_, name_) != 0) {
                    return SaveResult::failed;
                }
            }
            temp_[0] = '\0';
            return SaveResult::written;
        }
        return SaveResult::written; // the temporary name goes with discard()
    }

    // The file replaces what stands under the name, if that is still `held`.
    SaveResult replace(mode_t bits, int held) noexcept {
        if (unnamed() && !name_unnamed()) {
            naming_failed_ = true;
            return SaveResult::failed;
        }
        if (!set_bits(fd_, bits, &bits_)) {
            return SaveResult::failed;
        }
        if (held >= 0 && !names_file(folder_, name_, held)) {
            return SaveResult::changed;
        }
        if (renameat(folder_, temp_, folder_, name_) != 0) {
            return refusal(errno) ? SaveResult::refused : SaveResult::failed;
        }
        temp_[0] = '\0';
        return SaveResult::written;
    }

  private:
    // Gives the unnamed file a temporary name, for owner alone until the rename.
    bool name_unnamed() noexcept {
        if (!set_bits(fd_, kOwnerOnly, &bits_)) {
            return false;
        }
        flock(fd_, LOCK_EX | LOCK_NB);
        for (unsigned attempt = 0; attempt < kNameTries; ++attempt) {
            temp_name(name_, attempt, temp_);
            if (linkat(AT_FDCWD, proc_path_, folder_, temp_, AT_SYMLINK_FOLLOW) == 0) {
                return true;
            }
            if (errno != EEXIST) {
                break;
            }
        }
        temp_[0] = '\0';
        return false;
    }

    // Removes a temporary name that this writer still holds, then closes the file.
    void discard() noexcept {
        if (temp_[0] != '\0') {
            const int error = errno;
            if (fd_ >= 0 && names_file(folder_, temp_, fd_)) {
                unlinkat(folder_, temp_, 0);
            }
            errno = error;
            temp_[0] = '\0';
        }
        fd_.reset();
    }

    int folder_;
    const char *name_;
    Descriptor fd_;
    bool refused_ = false;           // the folder refused the new file
    bool naming_failed_ = false;     // an unnamed file could not be named
    mode_t bits_ = 0;                // the file's permission bits now
    mode_t new_bits_ = 0;            // those it gets when nothing stood under the name
    char temp_[kTempNameBytes] = {}; // empty while the file has no temporary name
    char proc_path_[kProcFdPathBytes] = {};
};

SaveResult save_once(NewFile &file, const FileContents &contents, const struct stat *replacing,
                     int held, WriteSignals &signals) noexcept {
    if (!file.write(contents, signals)) {
        return SaveResult::failed;
    }
    return replacing == nullptr ? file.take_free_name() : file.replace(kept_bits(*replacing), held);
}

} // namespace

bool within_file_size_limit(uint64_t bytes) noexcept {
    rlimit limit{};
    return getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
           bytes <= limit.rlim_cur;
}

mode_t kept_bits(const struct stat &old) noexcept {
    const mode_t others_write = old.st_uid == geteuid() ? 0 : S_IWOTH;
    return old.st_mode & 0777 & ~others_write;
}

// An unnamed file that cannot be made or named falls back to a named one.
SaveResult save_new_file(int folder, const char *name, const FileContents &contents,
                         const struct stat *replacing, int held, WriteSignals &signals) noexcept {
    if (!within_file_size_limit(contents.bytes())) {
        return SaveResult::failed;
    }
    remove_dead_temps(folder, name);
    {
        NewFile file(folder, name);
        if (file.create_unnamed()) {
            const SaveResult result = save_once(file, contents, replacing, held, signals);
            if (!file.naming_failed()) {
                return result;
            }
        }
    }
    mode_t new_bits = 0;
    const bool bits_known = replacing == nullptr && creation_bits(folder, name, &new_bits);
    NewFile file(folder, name);
    if (!file.create_named(bits_known ? &new_bits : nullptr)) {
        return file.refused() ? SaveResult::refused : SaveResult::failed;
    }
    return save_once(file, contents, replacing, held, signals);
}

} // namespace tsr
