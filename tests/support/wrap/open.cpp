// WRAP open: a failing call opens and creates nothing. With 64-bit file offsets the C
// library's headers turn the library's open into open64, so both are hooked.
#include "support/call_failure.h"

#include <cstdarg>
#include <fcntl.h>
#include <sys/types.h>

extern "C" int __real_open(const char *name, int flags, ...);
extern "C" int __real_open64(const char *name, int flags, ...);

namespace {

using RealOpen = int (*)(const char *, int, ...);

int hooked_open(RealOpen real, const char *name, int flags, va_list args) {
    // The mode argument exists only for calls that may create a file.
    const bool takes_mode = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
    const mode_t mode = takes_mode ? va_arg(args, mode_t) : 0;
    if (tessorin_test::call_fails(tessorin_test::Call::open)) {
        return -1;
    }
    return real(name, flags, mode);
}

} // namespace

extern "C" int __wrap_open(const char *name, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const int fd = hooked_open(__real_open, name, flags, args);
    va_end(args);
    return fd;
}

extern "C" int __wrap_open64(const char *name, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const int fd = hooked_open(__real_open64, name, flags, args);
    va_end(args);
    return fd;
}
