// WRAP renameat: a failing call renames nothing.
#include "support/call_failure.h"

extern "C" int __real_renameat(int from_folder, const char *from, int to_folder, const char *to);

extern "C" int __wrap_renameat(int from_folder, const char *from, int to_folder, const char *to) {
    // Asked before the rename, so files changed by a BeforeCall action are already in place when
    // the real call runs.
    if (tessorin_test::call_fails(tessorin_test::Call::renameat)) {
        return -1;
    }
    return __real_renameat(from_folder, from, to_folder, to);
}
