#include "support/child_process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) && __has_include(<sanitizer/lsan_interface.h>)
#include <sanitizer/lsan_interface.h>
#define TESSORIN_TEST_CHILD_LEAK_CHECK 1
#endif

namespace tessorin_test {

namespace {

// Exit codes by which a child tells how its body ended besides returning.
constexpr int kBodyThrew = 121;
constexpr int kBodyLeaked = 122;

// Runs the body in the child and ends the child. An exception must not leave the child:
// it would unwind into the test runner's own loop and run the rest of the suite twice.
// _exit skips the leak check that the sanitizer makes at a normal exit, so it is made here,
// for library paths that only children run. The check reads the threads from /proc: a child
// that a test has hidden /proc from goes unchecked.
[[noreturn]] void run_body_and_exit(const std::function<void()> &body) {
    try {
        body();
    } catch (...) {
        _exit(kBodyThrew);
    }
#ifdef TESSORIN_TEST_CHILD_LEAK_CHECK
    if (access("/proc/self/task", R_OK) == 0 && __lsan_do_recoverable_leak_check() != 0) {
        _exit(kBodyLeaked);
    }
#endif
    _exit(0);
}

} // namespace

ChildProcess::ChildProcess(const std::function<void(ChildProcess &self)> &body) {
    if (pipe(to_parent_) != 0) {
        throw std::runtime_error("pipe failed");
    }
    pid_ = fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid_ == 0) {
        close(to_parent_[0]);
        run_body_and_exit([&] { body(*this); });
    }
    close(to_parent_[1]);
    to_parent_[1] = -1;
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        kill_now();
    }
    close(to_parent_[0]);
}

void ChildProcess::signal_parent() {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(to_parent_[1], &byte, 1);
}

bool ChildProcess::await_signal(int seconds) {
    pollfd readable{to_parent_[0], POLLIN, 0};
    char byte = 0;
    return poll(&readable, 1, seconds * 1000) == 1 && read(to_parent_[0], &byte, 1) == 1;
}

void ChildProcess::kill_now() {
    kill(pid_, SIGKILL);
    wait();
}

int ChildProcess::wait() {
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return status;
}

namespace {

std::string read_all(int fd) {
    std::string text;
    char chunk[256];
    ssize_t n = 0;
    while ((n = read(fd, chunk, sizeof chunk)) > 0 || (n < 0 && errno == EINTR)) {
        text.append(chunk, n > 0 ? static_cast<std::size_t>(n) : 0);
    }
    return text;
}

std::string describe_end(int status) {
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        return std::string("child killed by signal ") + std::to_string(signal) +
               (signal == SIGALRM ? " (it blocked)" : "");
    }
    switch (WEXITSTATUS(status)) {
    case kBodyThrew:
        return "child threw an exception";
    case kBodyLeaked:
        return "child leaked";
    default:
        return "child ended with status " + std::to_string(WEXITSTATUS(status)) +
               " without an answer";
    }
}

} // namespace

std::string run_in_child(const std::function<std::string()> &body, unsigned seconds) {
    std::string answer;
    int status = 0;
    {
        int answer_pipe[2];
        if (pipe(answer_pipe) != 0) {
            throw std::runtime_error("pipe failed");
        }
        ChildProcess child([&](ChildProcess &) {
            close(answer_pipe[0]);
            alarm(seconds);
            // A leading byte marks a returned answer, even an empty one.
            const std::string text = std::string(1, '=').append(body());
            [[maybe_unused]] const ssize_t written =
                write(answer_pipe[1], text.data(), text.size());
            close(answer_pipe[1]);
        });
        close(answer_pipe[1]);
        answer = read_all(answer_pipe[0]);
        close(answer_pipe[0]);
        status = child.wait();
    }
    // The answer counts only from a child that ended well: one that leaked after
    // answering is reported as leaking.
    const bool ended_well = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return ended_well && !answer.empty() ? answer.substr(1) : describe_end(status);
}

} // namespace tessorin_test
