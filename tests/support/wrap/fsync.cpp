// WRAP fsync: a sync that succeeds is recorded.
#include "support/call_failure.h"
#include "support/fs_record.h"

extern "C" int __real_fsync(int fd);

extern "C" int __wrap_fsync(int fd) {
    if (tessorin_test::call_fails(tessorin_test::Call::fsync)) {
        return -1;
    }
    const int result = __real_fsync(fd);
    tessorin_test::fs_record::synced(fd, false, result);
    return result;
}
