// WRAP unlinkat: a failing call removes nothing.
#include "support/call_failure.h"

extern "C" int __real_unlinkat(int folder, const char *name, int flags);

extern "C" int __wrap_unlinkat(int folder, const char *name, int flags) {
    if (tessorin_test::call_fails(tessorin_test::Call::unlinkat)) {
        return -1;
    }
    return __real_unlinkat(folder, name, flags);
}
