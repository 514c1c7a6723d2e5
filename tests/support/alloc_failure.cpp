/*
 * The constructor and the malloc hook share these atomics: the hook numbers calls only while
 * armed, and otherwise passes them on uncounted.
 */
#include "support/alloc_failure.h"

#include <atomic>
#include <cstddef>

extern "C" void *__real_malloc(std::size_t size);

namespace {

std::atomic<bool> armed{false};
std::atomic<int> failing_call{-1};
std::atomic<int> call_count{0};

} // namespace

extern "C" void *__wrap_malloc(std::size_t size) {
    if (armed.load()) {
        const int n = call_count.fetch_add(1);
        if (n == failing_call.load()) {
            return nullptr;
        }
    }
    return __real_malloc(size);
}

namespace tessorin_test {

AllocationFailure::AllocationFailure(int n) {
    failing_call = n;
    call_count = 0;
    // Set last, so that a hook that finds it true also finds the new number and a zeroed count.
    armed = true;
}

AllocationFailure::~AllocationFailure() {
    armed = false;
}

int AllocationFailure::calls() const {
    return call_count.load();
}

} // namespace tessorin_test
