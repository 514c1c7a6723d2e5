// The project's own sample overlay picture: a channel badge, colour bars with a grey
// ramp, a hue ring and a caption banner on a transparent background, laid out like the
// graphics a broadcast overlay carries.
#ifndef TESSORIN_TOOL_SAMPLE_PICTURE_H
#define TESSORIN_TOOL_SAMPLE_PICTURE_H

#include "tessorin_tool/picture/rgba_image.h"

namespace tessorin_tool {

// The picture at any size; the layout is designed for 1920 x 1080 and stretched to fit.
// No pixel has the colour ff00ff, so that colour can serve as its key.
RgbaImage draw_sample_picture(uint32_t width, uint32_t height);

} // namespace tessorin_tool

#endif
