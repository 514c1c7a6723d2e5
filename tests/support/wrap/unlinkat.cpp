// WRAP unlinkat: a failing call removes nothing; a removal is recorded.
#include "support/call_failure.h"
#include "support/fs_record.h"

extern "C" int __real_unlinkat(int folder, const char *name, int flags);

extern "C" int __wrap_unlinkat(int folder, const char *name, int flags) {
    if (tessorin_test::call_fails(tessorin_test::Call::unlinkat)) {
        return -1;
    }
    const tessorin_test::FileId file = tessorin_test::fs_record::file_under(folder, name);
    const int result = __real_unlinkat(folder, name, flags);
    tessorin_test::fs_record::unlinked(folder, name, file, result);
    return result;
}
