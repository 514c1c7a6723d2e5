// WRAP read: a failing call reads nothing.
#include "support/call_failure.h"

#include <cstddef>
#include <sys/types.h>

extern "C" ssize_t __real_read(int fd, void *into, std::size_t size);

extern "C" ssize_t __wrap_read(int fd, void *into, std::size_t size) {
    if (tessorin_test::call_fails(tessorin_test::Call::read)) {
        return -1;
    }
    return __real_read(fd, into, size);
}
