// A broken invariant ends the run as a crash, so that libFuzzer keeps the input.
#ifndef TESSORIN_FUZZ_REQUIRE_H
#define TESSORIN_FUZZ_REQUIRE_H

#include <cstdio>
#include <cstdlib>

namespace tessorin_fuzz {

inline void require(bool condition, const char *what) {
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

} // namespace tessorin_fuzz

#endif
