// preview --frame: the overlay where a viewer sees it, drawn with its top-left pixel at the
// rescaled point on a picture of the target resolution, over a checkerboard or a given
// background picture.
#ifndef TESSORIN_TOOL_OVERLAY_FRAME_H
#define TESSORIN_TOOL_OVERLAY_FRAME_H

#include "tessorin_tool/picture/rgba_image.h"
#include "tessorin_tool/text/command_line.h"

#include <optional>
#include <string>
#include <vector>

namespace tessorin_tool {

// The largest picture that preview makes, of an overlay or a frame: kPreviewSide squared
// pixels, so that the picture and its PNG stay within memory.
constexpr uint32_t kPreviewSide = 8192;
inline bool within_preview(uint64_t width, uint64_t height) {
    return width * height <= uint64_t{kPreviewSide} * kPreviewSide;
}
// "W x H pixels, more than preview WHAT (8192 x 8192)".
std::string beyond_preview(uint32_t width, uint32_t height, const std::string &what);

// preview's options that only --frame uses.
const std::vector<std::string> &frame_options();

struct FrameSettings {
    Size target;
    Point at; // the overlay's top-left pixel, in target pixels
    std::optional<std::string> background;
};

// What preview's options ask of a frame for the overlay file `overlay_path`: the target and
// maximum resolutions from --target and --max, else from the file's own name; the point
// from --point (maximum-resolution pixels, rescaled as the library rescales it) or --at
// (target pixels), else 0,0. Nothing without --frame. Throws UsageError for options that
// contradict each other or leave the frame unknown, and for a frame beyond kPreviewSide
// squared.
std::optional<FrameSettings> frame_settings(const Arguments &arguments,
                                            const std::string &overlay_path);

struct Frame {
    RgbaImage picture;
    uint64_t shown = 0; // the overlay's opaque pixels within the frame
};

// The framed picture of `overlay`, clipped at the frame's edges: the background (or the
// checkerboard) where the overlay is transparent or absent, the overlay's colour elsewhere.
// A note says how much of an overlay that reaches past the edges is in the frame.
Frame frame_picture(const FrameSettings &settings, const RgbaImage &overlay);

} // namespace tessorin_tool

#endif
