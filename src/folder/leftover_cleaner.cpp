#include "folder/examined_open.h"
#include "folder/new_file.h"
#include "folder/temp_name.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace tsr {

namespace {

// A folder listing, closed with its descriptor when it goes.
class FolderListing {
  public:
    explicit FolderListing(DIR *listing) noexcept : listing_(listing) {}
    FolderListing(const FolderListing &) = delete;
    FolderListing &operator=(const FolderListing &) = delete;
    ~FolderListing() {
        if (listing_ != nullptr) {
            closedir(listing_);
        }
    }
    DIR *get() const noexcept { return listing_; }

  private:
    DIR *listing_;
};

// Whether `entry` is a temporary name for `name`, of this library or of the slot form.
bool is_temp_of(const char *entry, const char *name) noexcept {
    const std::size_t stem = temp_name_stem(entry, std::strlen(entry));
    const std::size_t length = std::strlen(name);
    return stem != 0 && stem <= length && std::memcmp(entry + 1, name, stem) == 0 &&
           (stem == length || stem >= kTempNameKeeps);
}

// Opens a possible leftover of this user without following a link or waiting for a FIFO: for
// reading, or for writing where its mode allows only that. Nothing else is tried: a file
// that this user cannot open stays as it is.
int open_leftover(int folder, const char *entry) noexcept {
    const auto open_for = [&](int access) {
        return retry_interrupted([&] {
            return openat(folder, entry, access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        });
    };
    const int fd = open_for(O_RDONLY);
    return fd >= 0 || errno != EACCES ? fd : open_for(O_WRONLY);
}

bool is_own_regular_file(const struct stat &status) noexcept {
    return S_ISREG(status.st_mode) && status.st_uid == geteuid();
}

// A writer's probe of the umask: a FIFO of this user under a name of the random form.
bool is_own_probe(const char *entry, const struct stat &status) noexcept {
    const std::size_t length = std::strlen(entry);
    const std::size_t random_at = length - kTempRandomChars - sizeof ".tmp";
    return S_ISFIFO(status.st_mode) && status.st_uid == geteuid() &&
           length > kTempRandomChars + sizeof ".tmp" && entry[random_at] == '.';
}

// The lock is free only once the writer has closed the file, which a live writer does not
// do before it has renamed or removed it, or once the writer is dead. The name is checked
// again under the lock: a writer that finished has renamed its file away. Only regular
// files of this user are opened at all, so that nothing another user planted is touched. A
// FIFO of this user under such a name is a writer's probe of the umask, which lives for an
// instant: it goes unopened.
void remove_if_dead(int folder, const char *entry) noexcept {
    struct stat status {};
    if (fstatat(folder, entry, &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return;
    }
    if (is_own_probe(entry, status)) {
        unlinkat(folder, entry, 0);
        return;
    }
    if (!is_own_regular_file(status)) {
        return;
    }
    const Descriptor fd(open_leftover(folder, entry));
    if (fd >= 0 && fstat(fd, &status) == 0 && is_own_regular_file(status) &&
        flock(fd, LOCK_EX | LOCK_NB) == 0 && names_file(folder, entry, fd)) {
        unlinkat(folder, entry, 0);
    }
}

} // namespace

void remove_dead_temps(int folder, const char *name) noexcept {
    Descriptor listed(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const FolderListing listing(listed < 0 ? nullptr : fdopendir(listed));
    if (listing.get() == nullptr) {
        return; // a folder that may not be read is not cleaned
    }
    listed.release(); // closed with the listing
    while (const dirent *entry = readdir(listing.get())) {
        if (is_temp_of(entry->d_name, name)) {
            remove_if_dead(folder, entry->d_name);
        }
    }
}

} // namespace tsr
