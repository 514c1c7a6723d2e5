#include "folder/write_signals.h"

#include "folder/file_io.h"

#include <ctime>
#include <sys/resource.h>
#include <sys/syscall.h>

namespace tsr {

namespace {

// Changes the calling thread's signal mask through the kernel call that pthread_sigmask
// makes, which acts on that thread alone. The C library's own function is not used: its
// symbol lived in libpthread before glibc 2.32 and has a version of 2.32 since.
int change_thread_mask(int how, const sigset_t *set, sigset_t *previous) noexcept {
    return static_cast<int>(syscall(SYS_rt_sigprocmask, how, set, previous, _NSIG / 8));
}

sigset_t only(int signal) noexcept {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    return set;
}

// Takes one pending `signal` of this thread (first) or of the process; false when none.
bool take(int signal, siginfo_t *info) noexcept {
    const sigset_t set = only(signal);
    const timespec no_wait{};
    return retry_interrupted([&] { return sigtimedwait(&set, info, &no_wait); }) == signal;
}

// Whether the failed write to `fd` raised `error`'s signal: the kernel sends SIGPIPE for a
// write to a pipe or socket without a reader, and SIGXFSZ only for a write that starts at
// or past the file-size limit, not for a file system's own limit.
int raised_signal(int fd, int error) noexcept {
    struct stat status {};
    if (error == EPIPE) {
        const bool pipe =
            ::fstat(fd, &status) == 0 && (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode));
        return pipe ? SIGPIPE : 0;
    }
    if (error == EFBIG) {
        rlimit limit{};
        const off_t at = ::lseek(fd, 0, SEEK_CUR);
        const bool past = getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
                          at >= 0 && static_cast<rlim_t>(at) >= limit.rlim_cur;
        return past ? SIGXFSZ : 0;
    }
    return 0;
}

} // namespace

// A thread's pending signal is taken before the process's, so when two of one kind were
// pending the first went to this thread and the second to the whole process.
WriteSignals::WriteSignals() noexcept {
    sigset_t blocked = only(SIGPIPE);
    sigaddset(&blocked, SIGXFSZ);
    active_ = change_thread_mask(SIG_BLOCK, &blocked, &previous_) == 0;
    for (const int signal : {SIGPIPE, SIGXFSZ}) {
        for (int taken = 0; active_ && taken < 2 && take(signal, &kept_[kept_count_]); ++taken) {
            ++kept_count_;
        }
    }
}

// Sent again as they came, with the sender's details: to this thread, and a second one of
// a kind to the process (by kill() where the kernel refuses to queue another's details
// from a thread other than the first).
WriteSignals::~WriteSignals() {
    if (!active_) {
        return;
    }
    const int error = errno;
    const pid_t process = getpid();
    const auto thread = static_cast<pid_t>(syscall(SYS_gettid));
    for (int i = 0; i < kept_count_; ++i) {
        siginfo_t &info = kept_[i];
        const bool second = i > 0 && kept_[i - 1].si_signo == info.si_signo;
        if (!second) {
            syscall(SYS_rt_tgsigqueueinfo, process, thread, info.si_signo, &info);
        } else if (syscall(SYS_rt_sigqueueinfo, process, info.si_signo, &info) != 0) {
            kill(process, info.si_signo);
        }
    }
    change_thread_mask(SIG_SETMASK, &previous_, nullptr);
    errno = error;
}

void WriteSignals::after_failure(int fd) noexcept {
    const int error = errno;
    const int signal = raised_signal(fd, error);
    siginfo_t info;
    if (active_ && signal != 0) {
        take(signal, &info);
    }
    errno = error;
}

bool write_all(int fd, const void *data, std::size_t size, WriteSignals &signals) noexcept {
    if (transfer_all(::write, fd, static_cast<const uint8_t *>(data), size) == size) {
        return true;
    }
    signals.after_failure(fd);
    return false;
}

} // namespace tsr
