// WRAP snprintf: a failing call reports an error and writes nothing. The others are passed
// on through vsnprintf, since a variable argument list cannot be handed to __real_snprintf.
#include "support/call_failure.h"

#include <cstdarg>
#include <cstdio>

extern "C" __attribute__((format(printf, 3, 4))) int __wrap_snprintf(char *out, std::size_t size,
                                                                     const char *format, ...) {
    if (tessorin_test::call_fails(tessorin_test::Call::snprintf)) {
        return -1;
    }
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(out, size, format, args);
    va_end(args);
    return length;
}
