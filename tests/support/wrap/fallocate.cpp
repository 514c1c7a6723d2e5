// WRAP fallocate: a failing call reserves nothing. With 64-bit file offsets the C library's
// headers turn the library's fallocate into fallocate64, so both are hooked. The offsets of
// fallocate64 are 64-bit integers (glibc's std::int64_t, which musl does not declare).
#include "support/call_failure.h"

#include <cstdint>
#include <fcntl.h>

extern "C" int __real_fallocate(int fd, int mode, off_t offset, off_t length);
extern "C" int __real_fallocate64(int fd, int mode, std::int64_t offset, std::int64_t length);

extern "C" int __wrap_fallocate(int fd, int mode, off_t offset, off_t length) {
    if (tessorin_test::call_fails(tessorin_test::Call::fallocate)) {
        return -1;
    }
    return __real_fallocate(fd, mode, offset, length);
}

extern "C" int __wrap_fallocate64(int fd, int mode, std::int64_t offset, std::int64_t length) {
    if (tessorin_test::call_fails(tessorin_test::Call::fallocate)) {
        return -1;
    }
    return __real_fallocate64(fd, mode, offset, length);
}
