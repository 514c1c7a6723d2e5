#include "request/scale_spy.h"

#include "tessorin.h"

#include <mutex>

namespace tessorin_test {

namespace {

std::mutex lock;
bool spying = false;
std::vector<ScaleCall> recorded;

} // namespace

ScaleSpy::ScaleSpy() {
    std::lock_guard<std::mutex> guard(lock);
    recorded.clear();
    spying = true;
}

ScaleSpy::~ScaleSpy() {
    std::lock_guard<std::mutex> guard(lock);
    spying = false;
}

std::vector<ScaleCall> ScaleSpy::calls() const {
    std::lock_guard<std::mutex> guard(lock);
    return recorded;
}

} // namespace tessorin_test

extern "C" int __real_overlay_scale(matrix **out, const char *bitmap_path, uint32_t key_r,
                                    uint32_t key_g, uint32_t key_b, float step_y, float step_x);

extern "C" int __wrap_overlay_scale(matrix **out, const char *bitmap_path, uint32_t key_r,
                                    uint32_t key_g, uint32_t key_b, float step_y, float step_x) {
    {
        std::lock_guard<std::mutex> guard(tessorin_test::lock);
        if (tessorin_test::spying) {
            tessorin_test::recorded.push_back(
                {bitmap_path, key_r, key_g, key_b, step_y, step_x});
        }
    }
    return __real_overlay_scale(out, bitmap_path, key_r, key_g, key_b, step_y, step_x);
}
