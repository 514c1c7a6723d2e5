// WRAP unlink: a failing call removes nothing.
#include "support/call_failure.h"

extern "C" int __real_unlink(const char *name);

extern "C" int __wrap_unlink(const char *name) {
    if (tessorin_test::call_fails(tessorin_test::Call::unlink)) {
        return -1;
    }
    return __real_unlink(name);
}
