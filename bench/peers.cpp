/*
 * Turns a bitmap's bottom-up pixel rows into UYVY of another size, through libyuv or libswscale.
 * Both flip the picture inside a library call, by a negative height or a negative stride, so no
 * separate pass reorders rows. Source rows are taken as width * 3 bytes without padding, which
 * fits a bitmap only when that product is a multiple of 4, as for widths 1920 and 720.
 */
#include "peers.h"

#include <cstdlib>
#include <libyuv.h>

extern "C" {
#include <libswscale/swscale.h>
}

namespace tessorin_bench {

namespace {

int stride(uint32_t width, int bytes_per_pixel) {
    return static_cast<int>(width) * bytes_per_pixel;
}

int rows(uint32_t height) {
    return static_cast<int>(height);
}

} // namespace

bool libyuv_uyvy(const uint8_t *pixels, Size source, uint8_t *uyvy, Size target) {
    // The size_t comes first so that the whole product is computed in that type.
    uint8_t *whole = static_cast<uint8_t *>(std::malloc(size_t{source.width} * source.height * 4));
    uint8_t *scaled = static_cast<uint8_t *>(std::malloc(size_t{target.width} * target.height * 4));
    const bool ok = whole != nullptr && scaled != nullptr;
    if (ok) {
        // A negative height reads the rows from the last to the first: top-down ARGB.
        libyuv::RGB24ToARGB(pixels, stride(source.width, 3), whole, stride(source.width, 4),
                            static_cast<int>(source.width), -rows(source.height));
        // Sampling happens before the conversion to UYVY, where two neighbouring pixels share one
        // U and one V and could no longer be picked singly.
        libyuv::ARGBScale(whole, stride(source.width, 4), static_cast<int>(source.width),
                          rows(source.height), scaled, stride(target.width, 4),
                          static_cast<int>(target.width), rows(target.height), libyuv::kFilterNone);
        libyuv::ARGBToUYVY(scaled, stride(target.width, 4), uyvy, stride(target.width, 2),
                           static_cast<int>(target.width), rows(target.height));
    }
    // free accepts null, so this also cleans up when just one allocation succeeded.
    std::free(scaled);
    std::free(whole);
    return ok;
}

SwscaleUyvy::SwscaleUyvy(Size source, Size target) : source_(source), target_(target) {
    context_ = sws_getContext(static_cast<int>(source.width), rows(source.height), AV_PIX_FMT_BGR24,
                              static_cast<int>(target.width), rows(target.height),
                              AV_PIX_FMT_UYVY422, SWS_POINT, nullptr, nullptr, nullptr);
    if (context_ != nullptr) {
        const int *bt601 = sws_getCoefficients(SWS_CS_ITU601);
        // The 1s select full range for source and output. Brightness 0, and contrast and
        // saturation of 1 << 16 (1.0 in 16.16 fixed point), leave the values unadjusted.
        sws_setColorspaceDetails(context_, bt601, 1, bt601, 1, 0, 1 << 16, 1 << 16);
    }
}

SwscaleUyvy::~SwscaleUyvy() {
    sws_freeContext(context_);
}

bool SwscaleUyvy::convert(const uint8_t *pixels, uint8_t *uyvy) const {
    // The top row is the block's last: start there and step backwards.
    const int source_stride = stride(source_.width, 3);
    // For 1920x1080 the last row starts at 1079 * 5760 = 6215040.
    const uint8_t *const from[] = {pixels + size_t{source_.height - 1} * source_.width * 3};
    const int from_stride[] = {-source_stride};
    uint8_t *const to[] = {uyvy};
    const int to_stride[] = {stride(target_.width, 2)};
    return sws_scale(context_, from, from_stride, 0, rows(source_.height), to, to_stride) > 0;
}

} // namespace tessorin_bench
