// The signals that a save's writes can raise, kept from the caller: SIGPIPE (a FIFO whose
// reader has left) and SIGXFSZ (a file past RLIMIT_FSIZE).
#ifndef TESSORIN_FOLDER_WRITE_SIGNALS_H
#define TESSORIN_FOLDER_WRITE_SIGNALS_H

#include <csignal>
#include <cstddef>

namespace tsr {

// While it lives, SIGPIPE and SIGXFSZ are blocked in the calling thread, so that a failed
// write returns EPIPE or EFBIG instead of ending the process. Those already pending when it
// starts are taken aside and sent again, each once, when it ends, so that the caller's
// handler runs exactly once for each one sent; dispositions are never touched.
class WriteSignals {
  public:
    WriteSignals() noexcept;
    ~WriteSignals();
    WriteSignals(const WriteSignals &) = delete;
    WriteSignals &operator=(const WriteSignals &) = delete;

    // After a write to `fd` that failed with errno: takes back the signal that this very
    // failure raised in this thread, if it raised one (EPIPE on a FIFO or socket; EFBIG at
    // or past the file-size limit). errno is kept.
    void after_failure(int fd) noexcept;

  private:
    static constexpr int kKept = 4; // SIGPIPE and SIGXFSZ, thread's and process's
    sigset_t previous_;
    siginfo_t kept_[kKept];
    int kept_count_ = 0;
    bool active_ = false;
};

// Writes `size` bytes to `fd` in full; a failure is reported to `signals`.
bool write_all(int fd, const void *data, std::size_t size, WriteSignals &signals) noexcept;

} // namespace tsr

#endif
