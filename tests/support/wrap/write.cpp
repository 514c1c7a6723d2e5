// WRAP write: a failing call writes nothing.
#include "support/call_failure.h"

#include <cstddef>
#include <sys/types.h>

extern "C" ssize_t __real_write(int fd, const void *data, std::size_t size);

extern "C" ssize_t __wrap_write(int fd, const void *data, std::size_t size) {
    if (tessorin_test::call_fails(tessorin_test::Call::write)) {
        return -1;
    }
    // The real result goes back unchanged, so a short count reaches the caller as it would without
    // the hook.
    return __real_write(fd, data, size);
}
