// preview: an overlay file as a PNG that anyone can open, transparent where the overlay
// lets the picture beneath show through.
#include "tessorin_tool/commands/command.h"
#include "tessorin_tool/folder/overlay_reader.h"
#include "tessorin_tool/picture/overlay_frame.h"
#include "tessorin_tool/picture/png_io.h"
#include "tessorin_tool/picture/uyvy_to_rgba.h"
#include "tessorin_tool/text/messages.h"
#include "tessorin_tool/text/terminal_text.h"
#include "tessorin_tool/text/tool_error.h"

namespace tessorin_tool {

namespace {

// The payload of an overlay no larger than kPreviewSide squared.
std::vector<uint8_t> payload_of(const OverlayFile &overlay) {
    if (!within_preview(overlay.width(), overlay.height())) {
        throw file_error(overlay.path,
                         beyond_preview(overlay.width(), overlay.height(), "converts"));
    }
    std::vector<uint8_t> payload;
    payload.reserve(overlay.expected_length() - kOverlayHeaderBytes);
    read_payload(overlay, [&](const uint8_t *bytes, std::size_t n) {
        payload.insert(payload.end(), bytes, bytes + n);
    });
    return payload;
}

std::string framed_text(const FrameSettings &frame) {
    return size_text(frame.target.width, frame.target.height) + " pixels, the overlay at " +
           std::to_string(frame.at.y) + "," + std::to_string(frame.at.x) + " (y,x)";
}

int run_preview(const Arguments &arguments) {
    const std::string &png_path = arguments.positional[1];
    const auto frame = frame_settings(arguments, arguments.positional[0]);
    const OverlayFile overlay = open_overlay(arguments.positional[0]);
    check_overlay(overlay);
    if (overlay.width() == 0 || overlay.height() == 0) {
        throw file_error(overlay.path, "the overlay holds no pixels");
    }
    if (overlay.width() % 2 != 0) {
        throw file_error(overlay.path, "odd width " + std::to_string(overlay.width()) +
                                           ": UYVY holds pixels in pairs");
    }
    const std::vector<uint8_t> payload = payload_of(overlay);
    const RgbaImage picture = uyvy_to_rgba(payload, overlay.width(), overlay.height());
    write_png(png_path, frame ? frame_picture(*frame, picture) : picture);
    if (!is_standard_stream(png_path)) {
        progress() << "wrote " << terminal_safe(png_path) << " ("
                   << (frame ? framed_text(*frame)
                             : size_text(overlay.width(), overlay.height()) + " pixels, " +
                                   std::to_string(
                                       transparent_pixels(payload.data(), payload.size())) +
                                   " transparent")
                   << ")\n";
    }
    return 0;
}

} // namespace

const Command &preview_command() {
    static const Command command{
        "preview",
        "preview OVERLAY PNG [--frame [--point Y,X | --at Y,X] [--target WxH] [--max WxH] "
        "[--background PNG]]",
        "Reads the overlay file OVERLAY, checks its header and length, converts its UYVY\n"
        "pixels back to RGB and writes them as the RGBA picture PNG. Pixels of the\n"
        "transparent luma 255 (keyed, or outside the picture) get alpha 0. PNG \"-\" writes\n"
        "the picture to standard output. An overlay or a frame of more than\n" +
            size_text(kPreviewSide, kPreviewSide) +
            " pixels is refused, to keep the picture within memory.\n\n"
            "  --frame          write instead what a viewer sees: a picture of the target\n"
            "                   resolution with the overlay's top-left pixel at the point,\n"
            "                   over a checkerboard, clipped at the edges\n"
            "  --point Y,X      the point in maximum-resolution pixels, rescaled as render\n"
            "                   reports it (default 0,0)\n"
            "  --at Y,X         the point in target pixels, instead of --point\n"
            "  --target WxH     the target resolution, when OVERLAY's name (TWxTH_MWxMH)\n"
            "                   does not give it\n"
            "  --max WxH        the maximum resolution, for --point, likewise\n"
            "  --background PNG a picture of the target resolution to show instead of the\n"
            "                   checkerboard\n",
        2,
        {.options = frame_options(), .flags = {"--frame"}},
        run_preview};
    return command;
}

} // namespace tessorin_tool
