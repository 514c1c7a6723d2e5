// WRAP flock: a failing call takes no lock.
#include "support/call_failure.h"

extern "C" int __real_flock(int fd, int operation);

extern "C" int __wrap_flock(int fd, int operation) {
    if (tessorin_test::call_fails(tessorin_test::Call::flock)) {
        return -1;
    }
    return __real_flock(fd, operation);
}
