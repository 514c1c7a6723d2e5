// What an integrator would write instead of overlay_scale with a general-purpose library: a
// bitmap's pixel block (rows bottom-up, pixels blue, green, red) to a packed UYVY picture of
// another size with point sampling (no filter). Neither peer knows a colour key, so they do
// less than overlay_scale does; their figures are a bound to beat, not an equal job.
#ifndef TESSORIN_BENCH_PEERS_H
#define TESSORIN_BENCH_PEERS_H

#include "jobs.h"

#include <cstdint>

struct SwsContext;

namespace tessorin_bench {

// libyuv's pipeline, RGB24ToARGB, ARGBScale with kFilterNone, ARGBToUYVY, through two ARGB
// pictures that it allocates and releases on each call. False when an allocation fails.
bool libyuv_uyvy(const uint8_t *pixels, Size source, uint8_t *uyvy, Size target);

// libswscale, bgr24 to uyvy422 with SWS_POINT, BT.601 at full range on both sides. The
// context is made once for the pair of sizes, as a program that converts many pictures of
// one format would keep it. convert is false when sws_scale writes no row.
class SwscaleUyvy {
  public:
    SwscaleUyvy(Size source, Size target);
    ~SwscaleUyvy();
    SwscaleUyvy(const SwscaleUyvy &) = delete;
    SwscaleUyvy &operator=(const SwscaleUyvy &) = delete;

    bool ready() const { return context_ != nullptr; }
    bool convert(const uint8_t *pixels, uint8_t *uyvy) const;

  private:
    Size source_;
    Size target_;
    SwsContext *context_ = nullptr;
};

} // namespace tessorin_bench

#endif
