// WRAP fsync.
#include "support/call_failure.h"

extern "C" int __real_fsync(int fd);

extern "C" int __wrap_fsync(int fd) {
    if (tessorin_test::call_fails(tessorin_test::Call::fsync)) {
        // A failing call syncs nothing; call_fails has already set errno.
        return -1;
    }
    return __real_fsync(fd);
}
