// WRAP linkat: a failing call links nothing; a link made is recorded.
#include "support/call_failure.h"
#include "support/fs_record.h"

// The linker's wrap option binds this name to the C library's linkat and sends the program's
// linkat calls to __wrap_linkat below.
extern "C" int __real_linkat(int from_folder, const char *from, int to_folder, const char *to,
                             int flags);

extern "C" int __wrap_linkat(int from_folder, const char *from, int to_folder, const char *to,
                             int flags) {
    if (tessorin_test::call_fails(tessorin_test::Call::linkat)) {
        return -1;
    }
    const int result = __real_linkat(from_folder, from, to_folder, to, flags);
    tessorin_test::fs_record::linked(to_folder, to, result);
    return result;
}
