#include "overlay_file/writer_parts.h"

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>

namespace tsr {

namespace {

// Changes the calling thread's signal mask through the kernel call that pthread_sigmask
// makes, which acts on that thread alone. The C library's own function is not used: its
// symbol lived in libpthread before glibc 2.32 and has a version of 2.32 since.
int change_thread_mask(int how, const sigset_t *set, sigset_t *previous) noexcept {
    return static_cast<int>(syscall(SYS_rt_sigprocmask, how, set, previous, _NSIG / 8));
}

// Keeps SIGPIPE blocked in the calling thread while it lives, so that a write to a FIFO
// whose reader has left fails with EPIPE instead of ending the process. The SIGPIPE that
// such a write raises is taken back before the thread's mask is restored, unless one was
// pending before, which is then the caller's. Dispositions are never touched.
class PipeSignalBlocked {
  public:
    PipeSignalBlocked() noexcept {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        blocked_ = change_thread_mask(SIG_BLOCK, &pipe_, &previous_) == 0;
        sigset_t pending;
        was_pending_ = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    }
    ~PipeSignalBlocked() {
        if (!blocked_) {
            return;
        }
        const int error = errno;
        if (!was_pending_) {
            const timespec no_wait{};
            retry_interrupted([&] { return sigtimedwait(&pipe_, nullptr, &no_wait); });
        }
        change_thread_mask(SIG_SETMASK, &previous_, nullptr);
        errno = error;
    }

  private:
    sigset_t pipe_;
    sigset_t previous_;
    bool blocked_ = false;
    bool was_pending_ = false;
};

} // namespace

InPlace write_in_place(const char *path, const OverlayContents &contents) noexcept {
    const PipeSignalBlocked blocked;
    // Non-blocking only for the open, so that a FIFO without a reader fails at once (ENXIO);
    // the writes block as they would through any open file. FIONBIO rather than fcntl
    // clears the flag: fcntl's symbol in 64-bit file offset builds is from glibc 2.28.
    const Descriptor fd(retry_interrupted(
        [&] { return open(path, O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC); }));
    int non_blocking = 0;
    if (fd < 0 || ioctl(fd, FIONBIO, &non_blocking) != 0) {
        return InPlace::failed;
    }
    struct stat status {};
    if (fstat(fd, &status) == 0 && !S_ISREG(status.st_mode)) {
        return write_contents(fd, contents) ? InPlace::written : InPlace::failed;
    }
    const off_t size =
        static_cast<off_t>(contents.header_bytes) + static_cast<off_t>(contents.payload_bytes);
    // The blocks are reserved first, the length unchanged, so that a full disk or quota leaves
    // the file as it was; a file system that cannot reserve is written all the same.
    if (retry_interrupted([&] { return fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size); }) != 0 &&
        (errno == ENOSPC || errno == EDQUOT)) {
        return InPlace::failed;
    }
    const bool written = write_contents(fd, contents) &&
                         retry_interrupted([&] { return ftruncate(fd, size); }) == 0 &&
                         retry_interrupted([&] { return fsync(fd); }) == 0;
    return written ? InPlace::written : InPlace::partial;
}

} // namespace tsr
