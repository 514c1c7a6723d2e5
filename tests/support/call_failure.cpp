#include "support/call_failure.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

namespace tessorin_test {

namespace {

// Hooks may run on any thread, so every field is atomic.
struct Plan {
    std::atomic<bool> armed{false};
    std::atomic<int> error{0};
    std::atomic<int> first{0};
    std::atomic<int> count{0};
    std::atomic<int> calls{0};
};

Plan plans[static_cast<std::size_t>(Call::count)];

Plan &plan_of(Call call) { return plans[static_cast<std::size_t>(call)]; }

} // namespace

CallFailure::CallFailure(Call call, int error, int first, int count) : call_(call) {
    Plan &plan = plan_of(call);
    plan.error = error;
    plan.first = first;
    plan.count = count;
    plan.calls = 0;
    plan.armed = true;
}

CallFailure::~CallFailure() { plan_of(call_).armed = false; }

int CallFailure::calls() const { return plan_of(call_).calls.load(); }

bool call_fails(Call call) {
    Plan &plan = plan_of(call);
    if (!plan.armed.load()) {
        return false;
    }
    const int n = plan.calls.fetch_add(1);
    const int first = plan.first.load();
    if (n < first || n - first >= plan.count.load()) {
        return false;
    }
    errno = plan.error.load();
    return true;
}

} // namespace tessorin_test
