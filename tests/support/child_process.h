// Code run in a forked child process: to kill a writer at any moment, to hold a file as a
// live process does, or to stop a call that would block forever.
#ifndef TESSORIN_TESTS_SUPPORT_CHILD_PROCESS_H
#define TESSORIN_TESTS_SUPPORT_CHILD_PROCESS_H

#include <functional>
#include <string>
#include <sys/types.h>

namespace tessorin_test {

// A forked child that runs `body` and ends with _exit(0); with exit code 121 if `body`
// threw, and, under AddressSanitizer, 122 if it left memory unreachable. It can tell the
// parent once that it has reached a point (signal_parent), which the parent awaits
// (await_signal). A child still running when the object ends is killed.
class ChildProcess {
  public:
    explicit ChildProcess(const std::function<void(ChildProcess &self)> &body);
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // In the child: tells the parent.
    void signal_parent();
    // In the parent: waits up to `seconds` for the child's signal; false if none came.
    bool await_signal(int seconds);
    // In the parent: kills the child with SIGKILL and reaps it.
    void kill_now();
    // In the parent: waits for the child's end; returns its wait status.
    int wait();

  private:
    pid_t pid_ = -1;
    int to_parent_[2] = {-1, -1};
};

// Runs `body` in a child process stopped by SIGALRM after `seconds`, and returns the text
// that `body` returned, or a description of how the child ended without returning.
std::string run_in_child(const std::function<std::string()> &body, unsigned seconds);

} // namespace tessorin_test

#endif
