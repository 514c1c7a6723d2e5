// WRAP fchmod.
#include "support/call_failure.h"

#include <sys/stat.h>

extern "C" int __real_fchmod(int fd, mode_t mode);

extern "C" int __wrap_fchmod(int fd, mode_t mode) {
    if (tessorin_test::call_fails(tessorin_test::Call::fchmod)) {
        // A failing call leaves the mode as it was; call_fails has already set errno.
        return -1;
    }
    return __real_fchmod(fd, mode);
}
