// WRAP fdatasync.
#include "support/call_failure.h"

extern "C" int __real_fdatasync(int fd);

extern "C" int __wrap_fdatasync(int fd) {
    if (tessorin_test::call_fails(tessorin_test::Call::fdatasync)) {
        return -1;
    }
    return __real_fdatasync(fd);
}
