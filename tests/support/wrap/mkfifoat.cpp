// WRAP mkfifoat: a failing call makes nothing; a FIFO made is recorded.
#include "support/call_failure.h"
#include "support/fs_record.h"

#include <sys/stat.h>

extern "C" int __real_mkfifoat(int folder, const char *name, mode_t mode);

extern "C" int __wrap_mkfifoat(int folder, const char *name, mode_t mode) {
    if (tessorin_test::call_fails(tessorin_test::Call::mkfifoat)) {
        return -1;
    }
    const int result = __real_mkfifoat(folder, name, mode);
    tessorin_test::fs_record::made_fifo(folder, name, result);
    return result;
}
