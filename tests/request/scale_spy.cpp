/*
 * Puts a recorder in front of overlay_scale: the hook logs the arguments in a file-level log, then
 * forwards them unchanged and returns the scaler's result. ScaleSpy starts and stops that log and
 * hands out its entries.
 */
#include "request/scale_spy.h"

#include "support/call_log.h"
#include "tessorin.h"

namespace tessorin_test {

namespace {

CallLog<ScaleCall> recorded;

} // namespace

ScaleSpy::ScaleSpy() {
    recorded.start();
}

ScaleSpy::~ScaleSpy() {
    recorded.stop();
}

std::vector<ScaleCall> ScaleSpy::calls() const {
    return recorded.entries();
}

} // namespace tessorin_test

extern "C" int __real_overlay_scale(matrix **out, const char *bitmap_path, uint32_t key_r,
                                    uint32_t key_g, uint32_t key_b, float step_y, float step_x);

extern "C" int __wrap_overlay_scale(matrix **out, const char *bitmap_path, uint32_t key_r,
                                    uint32_t key_g, uint32_t key_b, float step_y, float step_x) {
    // Recorded before the call, so a scale that fails is listed too; the path is kept as a
    // std::string of its own.
    tessorin_test::recorded.record({bitmap_path, key_r, key_g, key_b, step_y, step_x});
    return __real_overlay_scale(out, bitmap_path, key_r, key_g, key_b, step_y, step_x);
}
