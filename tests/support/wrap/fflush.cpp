// WRAP fflush: a failing call leaves the buffered bytes where they are, as a full disk does.
#include "support/call_failure.h"

#include <cstdio>

extern "C" int __real_fflush(std::FILE *file);

extern "C" int __wrap_fflush(std::FILE *file) {
    if (tessorin_test::call_fails(tessorin_test::Call::fflush)) {
        return EOF;
    }
    return __real_fflush(file);
}
