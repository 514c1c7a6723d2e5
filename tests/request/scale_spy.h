// The request's calls of overlay_scale, recorded on their way to the scaler, for tests
// linked with WRAP overlay_scale.
#ifndef TESSORIN_TESTS_REQUEST_SCALE_SPY_H
#define TESSORIN_TESTS_REQUEST_SCALE_SPY_H

#include <cstdint>
#include <string>
#include <vector>

namespace tessorin_test {

struct ScaleCall {
    std::string bitmap;
    uint32_t key_r, key_g, key_b;
    float step_y, step_x;
};

// Records every call made while it is alive; the calls still go to overlay_scale.
class ScaleSpy {
  public:
    ScaleSpy();
    ~ScaleSpy();
    ScaleSpy(const ScaleSpy &) = delete;
    ScaleSpy &operator=(const ScaleSpy &) = delete;

    std::vector<ScaleCall> calls() const;
};

} // namespace tessorin_test

#endif
