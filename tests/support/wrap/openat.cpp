// WRAP openat: the calls that may create a file, and only those, can be made to fail; a
// failing call creates nothing. With 64-bit file offsets the C library's headers turn the library's
// openat into openat64, so both are hooked. A call that asks for an unnamed file (O_TMPFILE)
// is Call::tmpfile, so that a test can take unnamed files away (EOPNOTSUPP, as a file system
// without them answers); one that creates a file exclusively (O_CREAT | O_EXCL, as new
// files are made) is Call::openat; one with O_CREAT alone, which opens what stands there or
// else makes a file, is Call::create_or_open. A file that a call makes is recorded.
#include "support/call_failure.h"
#include "support/fs_record.h"

#include <cstdarg>
#include <fcntl.h>
#include <sys/types.h>

extern "C" int __real_openat(int folder, const char *name, int flags, ...);
extern "C" int __real_openat64(int folder, const char *name, int flags, ...);

namespace {

using RealOpenat = int (*)(int, const char *, int, ...);

int hooked_openat(RealOpenat real, int folder, const char *name, int flags, va_list args) {
    // The mode argument exists only for calls that may create a file.
    const bool unnamed = (flags & O_TMPFILE) == O_TMPFILE;
    const mode_t mode = (flags & O_CREAT) != 0 || unnamed ? va_arg(args, mode_t) : 0;
    const bool creates = unnamed || (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL);
    const tessorin_test::Call call = unnamed   ? tessorin_test::Call::tmpfile
                                     : creates ? tessorin_test::Call::openat
                                               : tessorin_test::Call::create_or_open;
    if ((flags & O_CREAT) != 0 || unnamed) {
        if (tessorin_test::call_fails(call)) {
            return -1;
        }
    }
    const bool taken = (flags & O_CREAT) != 0 && tessorin_test::fs_record::name_taken(folder, name);
    const int fd = real(folder, name, flags, mode);
    tessorin_test::fs_record::opened(folder, name, flags, taken, fd);
    return fd;
}

} // namespace

extern "C" int __wrap_openat(int folder, const char *name, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const int fd = hooked_openat(__real_openat, folder, name, flags, args);
    va_end(args);
    return fd;
}

extern "C" int __wrap_openat64(int folder, const char *name, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const int fd = hooked_openat(__real_openat64, folder, name, flags, args);
    va_end(args);
    return fd;
}
