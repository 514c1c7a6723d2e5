/*
 * Answers get_max_resolution from file-level atomics, because the C hook has no object to ask.
 * PlatformFake sets them and reads back the call count and the last display, so its instances
 * share one state.
 */
#include "request/platform_fake.h"

#include <atomic>

namespace tessorin_test {

namespace {

std::atomic<bool> writes{true};
std::atomic<int> reported_width{0};
std::atomic<int> reported_height{0};
std::atomic<int> call_count{0};
std::atomic<int32_t> display_seen{0};

} // namespace

PlatformFake::PlatformFake(int width, int height) {
    report(width, height);
    call_count = 0;
    display_seen = 0;
}

PlatformFake::~PlatformFake() {
    report(0, 0);
}

void PlatformFake::report(int width, int height) {
    reported_width = width;
    reported_height = height;
    writes = true;
}

// The hook still returns 0 but leaves the caller's width and height as they were, until report()
// turns writing on again.
void PlatformFake::write_nothing() {
    writes = false;
}

int PlatformFake::calls() const {
    return call_count.load();
}

int32_t PlatformFake::last_display() const {
    return display_seen.load();
}

} // namespace tessorin_test

extern "C" int __wrap_get_max_resolution(int *width, int *height, int display) {
    using namespace tessorin_test;
    call_count.fetch_add(1);
    display_seen = display;
    if (writes.load()) {
        *width = reported_width.load();
        *height = reported_height.load();
    }
    return 0;
}
