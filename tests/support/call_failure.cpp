/*
 * Decides, for each hooked call, whether it fails and with which errno, after running an action a
 * test may have set for it. CallFailure and BeforeCall fill the tables indexed by Call, and
 * call_fails reads them. Each Call has one slot of either kind, so a second object for the same
 * Call replaces the first one's settings.
 */
#include "support/call_failure.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <mutex>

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

Plan &plan_of(Call call) {
    return plans[static_cast<std::size_t>(call)];
}

struct Action {
    std::mutex lock;
    std::function<void(int n)> run; // empty when none is set
    int calls = 0;
};

Action actions[static_cast<std::size_t>(Call::count)];

Action &action_of(Call call) {
    return actions[static_cast<std::size_t>(call)];
}

// Lets an action use hooked functions itself: its calls on this thread are neither counted nor
// failed, and do not start the action again.
thread_local bool in_action = false;

void run_action(Call call) {
    Action &action = action_of(call);
    std::function<void(int n)> run;
    int n = 0;
    {
        std::lock_guard<std::mutex> guard(action.lock);
        if (!action.run) {
            return;
        }
        // Copied so that the action runs without the lock held.
        run = action.run;
        n = action.calls++;
    }
    in_action = true;
    run(n);
    in_action = false;
}

} // namespace

CallFailure::CallFailure(Call call, int error, int first, int count) : call_(call) {
    Plan &plan = plan_of(call);
    plan.error = error;
    plan.first = first;
    plan.count = count;
    plan.calls = 0;
    plan.armed = true;
}

CallFailure::~CallFailure() {
    plan_of(call_).armed = false;
}

int CallFailure::calls() const {
    return plan_of(call_).calls.load();
}

BeforeCall::BeforeCall(Call call, std::function<void(int n)> action) : call_(call) {
    Action &slot = action_of(call);
    std::lock_guard<std::mutex> guard(slot.lock);
    slot.run = std::move(action);
    slot.calls = 0;
}

BeforeCall::~BeforeCall() {
    Action &slot = action_of(call_);
    std::lock_guard<std::mutex> guard(slot.lock);
    slot.run = nullptr;
}

bool call_fails(Call call) {
    if (in_action) {
        return false;
    }
    // Runs before errno is set below, so the action's own calls cannot overwrite the chosen error.
    run_action(call);
    Plan &plan = plan_of(call);
    if (!plan.armed.load()) {
        return false;
    }
    const int n = plan.calls.fetch_add(1);
    const int first = plan.first.load();
    // With first 1 and count 1, only call 1 fails. Subtracting avoids the overflow that first +
    // count could give.
    if (n < first || n - first >= plan.count.load()) {
        return false;
    }
    errno = plan.error.load();
    return true;
}

} // namespace tessorin_test
