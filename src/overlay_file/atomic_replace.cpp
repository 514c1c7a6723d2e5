#include "overlay_file/writer_parts.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace tsr {

namespace {

// Tries for a free temporary name: another writer's or a planted file takes a name only by
// chance, so a few tries are enough unless the folder refuses new files altogether.
constexpr unsigned kNameTries = 16;

bool refusal(int error) noexcept {
    return error == EACCES || error == EPERM;
}

// The new file, from its creation until it stands under the name or is gone again.
class NewFile {
  public:
    // Creates the file unnamed where the file system can, else under a temporary name of its
    // own, to get `*kept_mode` or, without it, the bits that it was created with.
    NewFile(int folder, const char *name, const mode_t *kept_mode) noexcept
        : folder_(folder), name_(name) {
        create_unnamed();
        if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR)) {
            create_named();
        }
        created_refused_ = fd_ < 0 && refusal(errno);
        struct stat status {};
        if (fd_ < 0 || fstat(fd_, &status) != 0) {
            discard();
            return;
        }
        const mode_t created = status.st_mode & 07777;
        mode_ = kept_mode != nullptr ? *kept_mode & 07777 : created;
        // Until the rename the file shows no more than both modes allow, and it stays open
        // to its owner's cleaner: owner read and write.
        temp_mode_ = (created & mode_) | 0600;
        if (temp_mode_ != created && fchmod(fd_, temp_mode_) != 0) {
            discard();
        }
    }
    ~NewFile() { discard(); }

    // Writes and syncs the contents, names the file (if it is unnamed), gives it its mode
    // and renames it over the name.
    Replaced replace(const OverlayContents &contents, WriteSignals &signals) noexcept {
        if (fd_ < 0 || !write_all(fd_, contents.header, contents.header_bytes, signals) ||
            !write_all(fd_, contents.payload, contents.payload_bytes, signals) ||
            retry_interrupted([&] { return fsync(fd_); }) != 0 ||
            (temp_[0] == '\0' && !link_unnamed()) ||
            (mode_ != temp_mode_ && fchmod(fd_, mode_) != 0)) {
            return created_refused_ ? Replaced::refused : Replaced::no;
        }
        if (renameat(folder_, temp_, folder_, name_) != 0) {
            return refusal(errno) ? Replaced::refused : Replaced::no;
        }
        temp_[0] = '\0';
        return Replaced::yes;
    }

  private:
    // An unnamed file (O_TMPFILE), where the file system has them (else EOPNOTSUPP, or
    // EISDIR from a kernel without them) and /proc can name it later: linkat through its
    // /proc/self/fd entry needs no privilege.
    void create_unnamed() noexcept {
        fd_.reset(retry_interrupted(
            [&] { return openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666); }));
        if (fd_ < 0) {
            return;
        }
        proc_fd_path(fd_, proc_path_);
        if (access(proc_path_, F_OK) != 0) {
            fd_.reset();
            errno = EOPNOTSUPP;
        }
    }

    // Creates the file exclusively under a new name, never through a link or node that
    // stands there, and locks it as its writer's. A cleaner that found it between its
    // creation and the lock took it for a dead writer's and has removed it or is about to:
    // then another name is tried. Where the file system has no flock at all, cleaners cannot
    // lock either and remove nothing: the file is used unlocked.
    void create_named() noexcept {
        for (unsigned tries = 0; tries < kNameTries && temp_name(name_, temp_); ++tries) {
            fd_.reset(retry_interrupted([&] {
                return openat(folder_, temp_, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              0666);
            }));
            if (fd_ < 0 && errno == EEXIST) {
                continue;
            }
            if (fd_ < 0 || ((flock(fd_, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) &&
                            names_file(folder_, temp_, fd_))) {
                break;
            }
            fd_.reset();
            errno = EEXIST;
        }
        if (fd_ < 0) {
            temp_[0] = '\0';
        }
    }

    // Gives the unnamed file a new temporary name, locked before it has one.
    bool link_unnamed() noexcept {
        flock(fd_, LOCK_EX | LOCK_NB);
        for (unsigned tries = 0; tries < kNameTries && temp_name(name_, temp_); ++tries) {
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

    // Removes a temporary name that was not renamed away, then closes the file: only now
    // may a cleaner lock it.
    void discard() noexcept {
        if (temp_[0] != '\0') {
            const int error = errno;
            unlinkat(folder_, temp_, 0);
            errno = error;
            temp_[0] = '\0';
        }
        fd_.reset();
    }

    int folder_;
    const char *name_;
    Descriptor fd_;
    bool created_refused_ = false;          // the folder refused the new file
    mode_t mode_ = 0;                       // the bits the file gets under the name
    mode_t temp_mode_ = 0;                  // the bits it has until then
    char temp_[kTempNameBytes] = {};        // empty while the file has no temporary name
    char proc_path_[kProcFdPathBytes] = {}; // the unnamed file's entry under /proc
};

} // namespace

Replaced replace_atomically(int folder, const char *name, const mode_t *kept_mode,
                            const OverlayContents &contents, WriteSignals &signals) noexcept {
    remove_dead_temps(folder, name);
    NewFile file(folder, name, kept_mode);
    return file.replace(contents, signals);
}

} // namespace tsr
