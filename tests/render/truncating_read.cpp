#include "truncating_read.h"

#include <unistd.h>

extern "C" ssize_t __real_read(int fd, void *into, size_t size);

namespace {

// One truncation at a time; the tests that use it run on one thread.
struct Plan {
    bool armed = false;
    bool done = false;
    std::string path;
    int remaining = 0;
    off_t size = 0;
};

Plan plan;

} // namespace

extern "C" ssize_t __wrap_read(int fd, void *into, size_t size) {
    if (plan.armed && !plan.done && size > 54 && plan.remaining-- == 0) {
        plan.done = truncate(plan.path.c_str(), plan.size) == 0;
    }
    return __real_read(fd, into, size);
}

namespace render_test {

TruncationDuringRead::TruncationDuringRead(const std::string &path, int n, off_t size) {
    plan = {true, false, path, n, size};
}

TruncationDuringRead::~TruncationDuringRead() { plan.armed = false; }

bool TruncationDuringRead::done() const { return plan.done; }

} // namespace render_test
