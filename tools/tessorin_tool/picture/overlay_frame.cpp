/*
 * Turns preview's frame options into settings, then draws the overlay on a picture of the target
 * size. frame_settings runs first: it takes each resolution from its option or else from the
 * overlay's file name, checks the frame's size, and settles the top-left point. frame_picture
 * relies on those settings, gets a background of exactly the target size, and copies the overlay's
 * visible pixels onto it. Bad option combinations end in a UsageError before any drawing, whereas
 * an unsuitable background picture is found only when it is read.
 */
#include "tessorin_tool/picture/overlay_frame.h"

#include "tessorin_tool/folder/entry_names.h"
#include "tessorin_tool/picture/png_io.h"
#include "tessorin_tool/text/messages.h"
#include "tessorin_tool/text/tool_error.h"

#include <algorithm>

namespace tessorin_tool {

namespace {

// The resolutions that the overlay file's name states, when it states usable ones.
struct NamedSizes {
    std::optional<Size> target;
    std::optional<Size> max;
};

// Takes 64-bit values so that a number from a file name is compared whole, before named_sizes
// narrows it to a Size.
bool usable(uint64_t width, uint64_t height) {
    return width >= 1 && width <= kMaxSide && height >= 1 && height <= kMaxSide;
}

// For a path without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is taken
// as the name. A name that does not parse leaves both sizes empty, and either size can be missing
// without the other.
NamedSizes named_sizes(const std::string &overlay_path) {
    const auto name = parse_overlay_name(overlay_path.substr(overlay_path.rfind('/') + 1));
    NamedSizes sizes;
    if (name && usable(name->target_width, name->target_height)) {
        sizes.target = Size{name->target_width, name->target_height};
    }
    if (name && name->max_width >= 1 && name->max_height >= 1) {
        sizes.max =
            Size{static_cast<uint32_t>(name->max_width), static_cast<uint32_t>(name->max_height)};
    }
    return sizes;
}

// An option that is given wins over the name, and its text is parsed only then.
std::optional<Size> size_option(const Arguments &arguments, const std::string &option,
                                std::optional<Size> named) {
    const auto text = arguments.option(option);
    return text ? parse_size(option, *text) : named;
}

// Points are ordered y, x, while sizes are width, height. The maximum resolution is required only
// for --point, since --at and the default of 0,0 are already in target pixels.
Point frame_point(const Arguments &arguments, Size target, std::optional<Size> max) {
    const auto at = arguments.option("--at");
    const auto point = arguments.option("--point");
    if (at && point) {
        throw UsageError("--point and --at both place the overlay: give one");
    }
    if (at) {
        return parse_point("--at", *at);
    }
    if (!point) {
        return {0, 0};
    }
    if (!max) {
        throw UsageError("--point needs the maximum resolution: the overlay file's name does "
                         "not give it, --max WxH does");
    }
    const Point given = parse_point("--point", *point);
    // Each axis is rescaled on its own, y by the heights and x by the widths.
    return {tsr::rescale_coordinate(given.y, target.height, static_cast<int32_t>(max->height)),
            tsr::rescale_coordinate(given.x, target.width, static_cast<int32_t>(max->width))};
}

// Two greys in squares of 8 pixels, the usual sign of "nothing here".
RgbaImage checkerboard(Size size) {
    constexpr uint32_t kSquare = 8;
    RgbaImage image(size.width, size.height);
    for (uint32_t row = 0; row < size.height; ++row) {
        for (uint32_t column = 0; column < size.width; ++column) {
            // Squares alternate with the parity of the square's row plus its column: pixel 0,0
            // gives 0 and is light, 0,8 gives 1 and is dark, 8,8 gives 2 and is light again.
            const bool light = (row / kSquare + column / kSquare) % 2 == 0;
            const uint8_t grey = light ? 0xcc : 0x99;
            image.at(row, column) = {grey, grey, grey, 255};
        }
    }
    return image;
}

RgbaImage background_of(const FrameSettings &settings) {
    if (!settings.background) {
        return checkerboard(settings.target);
    }
    RgbaImage image = read_png(*settings.background);
    // The background is never scaled or cropped. An exact match is what lets frame_picture clip
    // against the target's size alone and still stay within this picture.
    if (image.width() != settings.target.width || image.height() != settings.target.height) {
        throw file_error(*settings.background,
                         size_text(image.width(), image.height()) + " pixels, not the target's " +
                             size_text(settings.target.width, settings.target.height));
    }
    return image;
}

} // namespace

std::string beyond_preview(uint32_t width, uint32_t height, const std::string &what) {
    return size_text(width, height) + " pixels, more than preview " + what + " (" +
           size_text(kPreviewSide, kPreviewSide) + ")";
}

// The list is built on the first call and lives until the program ends, so the reference stays
// valid. frame_settings goes through it to reject options given without --frame; one left out of
// the list would not be rejected there.
const std::vector<std::string> &frame_options() {
    static const std::vector<std::string> options = {"--target", "--max", "--point", "--at",
                                                     "--background"};
    return options;
}

std::optional<FrameSettings> frame_settings(const Arguments &arguments,
                                            const std::string &overlay_path) {
    if (!arguments.flag("--frame")) {
        for (const std::string &option : frame_options()) {
            if (arguments.option(option)) {
                throw UsageError(option + " needs --frame");
            }
        }
        return std::nullopt;
    }
    const NamedSizes named = named_sizes(overlay_path);
    const auto target = size_option(arguments, "--target", named.target);
    if (!target) {
        throw UsageError("--frame needs the target resolution: the overlay file's name does "
                         "not give it, --target WxH does");
    }
    // Checked before frame_picture allocates anything of the target's size. The limit is on the
    // area, so a frame may be longer than 8192 on one side if the other is short enough: 16384 x
    // 4096 just fits.
    if (!within_preview(target->width, target->height)) {
        throw UsageError("--frame: a frame of " +
                         beyond_preview(target->width, target->height, "makes"));
    }
    const auto max = size_option(arguments, "--max", named.max);
    return FrameSettings{*target, frame_point(arguments, *target, max),
                         arguments.option("--background")};
}

Frame frame_picture(const FrameSettings &settings, const RgbaImage &overlay) {
    Frame frame{background_of(settings)};
    // The inner min keeps the subtraction from going below zero when the point lies past the edge.
    // With a target height of 1080 and an overlay of 200 rows, y = 1000 leaves 80 rows, and y =
    // 1200 leaves 0, so nothing is drawn.
    const uint64_t rows = std::min<uint64_t>(
        overlay.height(), settings.target.height - std::min(settings.at.y, settings.target.height));
    const uint64_t columns = std::min<uint64_t>(
        overlay.width(), settings.target.width - std::min(settings.at.x, settings.target.width));
    for (uint32_t row = 0; row < rows; ++row) {
        for (uint32_t column = 0; column < columns; ++column) {
            const Rgba &pixel = overlay.at(row, column);
            if (pixel.a != 0) {
                // The pixel replaces the background and is not blended with it, so any alpha other
                // than 0 counts as fully visible.
                frame.picture.at(settings.at.y + row, settings.at.x + column) = pixel;
                ++frame.shown;
            }
        }
    }
    // Stays silent when no visible pixel landed in the frame; the caller can tell that case from
    // shown being 0.
    if (frame.shown != 0 && (rows < overlay.height() || columns < overlay.width())) {
        note("the frame shows " +
             size_text(static_cast<uint32_t>(columns), static_cast<uint32_t>(rows)) +
             " of the overlay's " + size_text(overlay.width(), overlay.height()) +
             " pixels: the rest lies past the frame's edges");
    }
    return frame;
}

} // namespace tessorin_tool
