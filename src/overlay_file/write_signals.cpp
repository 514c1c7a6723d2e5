#include "overlay_file/writer_parts.h"

#include <ctime>
#include <sys/syscall.h>

namespace tsr {

namespace {

// Changes the calling thread's signal mask through the kernel call that pthread_sigmask
// makes, which acts on that thread alone. The C library's own function is not used: its
// symbol lived in libpthread before glibc 2.32 and has a version of 2.32 since.
int change_thread_mask(int how, const sigset_t *set, sigset_t *previous) noexcept {
    return static_cast<int>(syscall(SYS_rt_sigprocmask, how, set, previous, _NSIG / 8));
}

// The signal that a call failing with `error` has raised in the calling thread, or 0.
int signal_of(int error) noexcept {
    return error == EPIPE ? SIGPIPE : error == EFBIG ? SIGXFSZ : 0;
}

} // namespace

WriteSignals::WriteSignals() noexcept {
    sigemptyset(&blocked_);
    sigaddset(&blocked_, SIGPIPE);
    sigaddset(&blocked_, SIGXFSZ);
    active_ = change_thread_mask(SIG_BLOCK, &blocked_, &previous_) == 0;
    if (sigpending(&pending_before_) != 0) {
        sigfillset(&pending_before_); // unknown: take nothing back
    }
}

WriteSignals::~WriteSignals() {
    if (active_) {
        const int error = errno;
        change_thread_mask(SIG_SETMASK, &previous_, nullptr);
        errno = error;
    }
}

// The kernel queues the signal of a failed write to the writing thread, and sigtimedwait
// takes a thread's own signals before those sent to the whole process (by kill()).
void WriteSignals::after_failure() noexcept {
    const int error = errno;
    const int signal = signal_of(error);
    if (active_ && signal != 0 && sigismember(&pending_before_, signal) == 0) {
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, signal);
        const timespec no_wait{};
        retry_interrupted([&] { return sigtimedwait(&one, nullptr, &no_wait); });
    }
    errno = error;
}

bool write_all(int fd, const void *data, std::size_t size, WriteSignals &signals) noexcept {
    if (transfer_all(::write, fd, static_cast<const uint8_t *>(data), size) == size) {
        return true;
    }
    signals.after_failure();
    return false;
}

} // namespace tsr
