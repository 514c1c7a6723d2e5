// WRAP fwrite: a failing call writes nothing.
#include "support/call_failure.h"

#include <cstdio>

extern "C" std::size_t __real_fwrite(const void *data, std::size_t size, std::size_t n,
                                     std::FILE *file);

extern "C" std::size_t __wrap_fwrite(const void *data, std::size_t size, std::size_t n,
                                     std::FILE *file) {
    if (tessorin_test::call_fails(tessorin_test::Call::fwrite)) {
        // Zero items is how fwrite reports failure; its result is unsigned, so -1 would read as a
        // huge count instead.
        return 0;
    }
    return __real_fwrite(data, size, n, file);
}
