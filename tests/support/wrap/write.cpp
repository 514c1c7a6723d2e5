// WRAP write: a failing call writes nothing; a write to a regular file is recorded.
#include "support/call_failure.h"
#include "support/fs_record.h"

#include <cstddef>
#include <sys/types.h>

extern "C" ssize_t __real_write(int fd, const void *data, std::size_t size);

extern "C" ssize_t __wrap_write(int fd, const void *data, std::size_t size) {
    if (tessorin_test::call_fails(tessorin_test::Call::write)) {
        return -1;
    }
    const off_t start = tessorin_test::fs_record::write_start(fd);
    const ssize_t written = __real_write(fd, data, size);
    tessorin_test::fs_record::wrote(fd, start, data, written);
    return written;
}
