// A call that might block, run where blocking fails the test instead of hanging it.
#ifndef TESSORIN_TESTS_SUPPORT_BOUNDED_CALL_H
#define TESSORIN_TESTS_SUPPORT_BOUNDED_CALL_H

#include <sys/wait.h>
#include <unistd.h>

namespace tessorin_test {

constexpr int kDidNotReturn = -1;

// Runs `call` (returning 0 to 255) in a forked child that SIGALRM stops after `seconds`,
// and returns what it returned, or kDidNotReturn.
template <typename Call> int result_within(unsigned seconds, Call &&call) {
    const pid_t child = fork();
    if (child == 0) {
        alarm(seconds);
        _exit(call());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return kDidNotReturn;
    }
    return WEXITSTATUS(status);
}

} // namespace tessorin_test

#endif
