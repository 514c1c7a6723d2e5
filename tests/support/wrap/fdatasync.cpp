// WRAP fdatasync: a sync that succeeds is recorded.
#include "support/call_failure.h"
#include "support/fs_record.h"

extern "C" int __real_fdatasync(int fd);

extern "C" int __wrap_fdatasync(int fd) {
    if (tessorin_test::call_fails(tessorin_test::Call::fdatasync)) {
        return -1;
    }
    const int result = __real_fdatasync(fd);
    tessorin_test::fs_record::synced(fd, true, result);
    return result;
}
