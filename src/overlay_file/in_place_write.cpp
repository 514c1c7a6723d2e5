#include "overlay_file/writer_parts.h"

#include "overlay_file/overlay_store.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

namespace tsr {

namespace {

bool write_at(int fd, off_t offset, const void *data, std::size_t size,
              WriteSignals &signals) noexcept {
    return lseek(fd, offset, SEEK_SET) == offset && write_all(fd, data, size, signals);
}

bool cut_to(int fd, off_t size, WriteSignals &signals) noexcept {
    if (retry_interrupted([&] { return ftruncate(fd, size); }) == 0) {
        return true;
    }
    signals.after_failure();
    return false;
}

// Overwrites the regular file `fd` with `contents`: the unfinished mark goes over the old
// magic first and the new header comes last, so that a write cut short leaves a file that
// requests build again.
InPlace overwrite(int fd, const OverlayContents &contents, WriteSignals &signals) noexcept {
    const off_t header = static_cast<off_t>(contents.header_bytes);
    const off_t size = header + static_cast<off_t>(contents.payload_bytes);
    // The blocks are reserved first, the length unchanged, so that a full disk, quota or
    // file-size limit leaves the file as it was; a file system that cannot reserve is
    // written all the same.
    if (retry_interrupted([&] { return fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size); }) != 0 &&
        (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) {
        signals.after_failure();
        return InPlace::failed;
    }
    if (!write_at(fd, 0, kUnfinishedMagic, kOverlayMagicBytes, signals)) {
        return InPlace::failed;
    }
    const bool written = write_at(fd, header, contents.payload, contents.payload_bytes, signals) &&
                         cut_to(fd, size, signals) &&
                         write_at(fd, 0, contents.header, contents.header_bytes, signals) &&
                         retry_interrupted([&] { return fsync(fd); }) == 0;
    return written ? InPlace::written : InPlace::partial;
}

// A node that went between its examination and the open was made again by the open as an
// empty file of this user: it goes again, where `path` names it directly.
void remove_if_made(const char *path, const struct stat &opened) noexcept {
    struct stat named {};
    if (S_ISREG(opened.st_mode) && opened.st_size == 0 && opened.st_uid == geteuid() &&
        lstat(path, &named) == 0 && same_file(named, opened)) {
        unlink(path);
    }
}

} // namespace

// The open is the one a caller's own open for writing would make, O_CREAT included, so that
// the kernel's rules for links and files in shared sticky folders apply to it; only the file
// that was examined is written. Non-blocking only for the open, so that a FIFO without a
// reader fails at once (ENXIO); FIONBIO rather than fcntl clears the flag: fcntl's symbol in
// 64-bit file offset builds is from glibc 2.28.
InPlace write_in_place(const char *path, const struct stat &node, const OverlayContents &contents,
                       WriteSignals &signals) noexcept {
    const Descriptor fd(retry_interrupted(
        [&] { return open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666); }));
    struct stat opened {};
    if (fd < 0 || fstat(fd, &opened) != 0) {
        return InPlace::failed;
    }
    if (!same_file(opened, node)) {
        remove_if_made(path, opened);
        return InPlace::failed;
    }
    int non_blocking = 0;
    if (ioctl(fd, FIONBIO, &non_blocking) != 0) {
        return InPlace::failed;
    }
    if (S_ISREG(opened.st_mode)) {
        return overwrite(fd, contents, signals);
    }
    return write_all(fd, contents.header, contents.header_bytes, signals) &&
                   write_all(fd, contents.payload, contents.payload_bytes, signals)
               ? InPlace::written
               : InPlace::failed;
}

} // namespace tsr
