/*
 * Lets the real overlay_save run to its end, then replaces its result with 2 while a SaveFailure
 * is alive, whatever the save itself returned.
 */
#include "request/save_failure.h"

#include "tessorin.h"

#include <atomic>

namespace {

std::atomic<bool> failing{false};

} // namespace

namespace tessorin_test {

SaveFailure::SaveFailure() { failing = true; }

SaveFailure::~SaveFailure() { failing = false; }

} // namespace tessorin_test

extern "C" int __real_overlay_save(const matrix *m, const char *path);

extern "C" int __wrap_overlay_save(const matrix *m, const char *path) {
    const int result = __real_overlay_save(m, path);
    return failing.load() ? 2 : result;
}
