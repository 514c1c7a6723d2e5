// WRAP ftruncate: a failing call changes no size; a size set is recorded. With 64-bit file
// offsets the C library's headers turn the library's ftruncate into ftruncate64, so both are
// hooked.
#include "support/call_failure.h"
#include "support/fs_record.h"

#include <cstdint>
#include <unistd.h>

extern "C" int __real_ftruncate(int fd, off_t size);
extern "C" int __real_ftruncate64(int fd, std::int64_t size);

extern "C" int __wrap_ftruncate(int fd, off_t size) {
    if (tessorin_test::call_fails(tessorin_test::Call::ftruncate)) {
        return -1;
    }
    const int result = __real_ftruncate(fd, size);
    tessorin_test::fs_record::truncated(fd, size, result);
    return result;
}

extern "C" int __wrap_ftruncate64(int fd, std::int64_t size) {
    if (tessorin_test::call_fails(tessorin_test::Call::ftruncate)) {
        return -1;
    }
    const int result = __real_ftruncate64(fd, size);
    tessorin_test::fs_record::truncated(fd, static_cast<off_t>(size), result);
    return result;
}
