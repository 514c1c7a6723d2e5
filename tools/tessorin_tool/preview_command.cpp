// preview: an overlay file as a PNG that anyone can open, transparent where the overlay
// lets the picture beneath show through.
#include "command.h"
#include "messages.h"
#include "overlay_reader.h"
#include "png_io.h"
#include "terminal_text.h"
#include "tool_error.h"
#include "uyvy_to_rgba.h"

namespace tessorin_tool {

namespace {

// The largest overlay converted, so that the picture and its PNG stay within memory.
constexpr uint32_t kPreviewSide = 8192;

// The payload of an overlay no larger than kPreviewSide squared.
std::vector<uint8_t> payload_of(const OverlayFile &overlay) {
    // Widened to 64 bits because 65536 x 65536 would wrap to 0 in 32. The limit is on the area,
    // not on each side, so 16384 x 4096 passes.
    if (uint64_t{overlay.width()} * overlay.height() > uint64_t{kPreviewSide} * kPreviewSide) {
        throw file_error(overlay.path, size_text(overlay.width(), overlay.height()) +
                                           " pixels, more than preview converts (" +
                                           size_text(kPreviewSide, kPreviewSide) + ")");
    }
    std::vector<uint8_t> payload;
    // Reserves room for everything after the header, so appending pieces up to that length does
    // not reallocate.
    payload.reserve(overlay.expected_length() - kOverlayHeaderBytes);
    read_payload(overlay, [&](const uint8_t *bytes, std::size_t n) {
        payload.insert(payload.end(), bytes, bytes + n);
    });
    return payload;
}

int run_preview(const Arguments &arguments) {
    const std::string &png_path = arguments.positional[1];
    const OverlayFile overlay = open_overlay(arguments.positional[0]);
    check_overlay(overlay);
    // A PNG cannot have a side of zero, so this is refused before any output is opened.
    if (overlay.width() == 0 || overlay.height() == 0) {
        throw file_error(overlay.path, "the overlay holds no pixels");
    }
    // uyvy_to_rgba writes two pixels per step and relies on an even width.
    if (overlay.width() % 2 != 0) {
        throw file_error(overlay.path, "odd width " + std::to_string(overlay.width()) +
                                           ": UYVY holds pixels in pairs");
    }
    // The overlay is checked and read in full before write_png opens its output, so a bad overlay
    // leaves an existing PNG untouched.
    const std::vector<uint8_t> payload = payload_of(overlay);
    write_png(png_path, uyvy_to_rgba(payload, overlay.width(), overlay.height()));
    // With "-" the picture itself is the output, and no summary is given.
    if (!is_standard_stream(png_path)) {
        progress() << "wrote " << terminal_safe(png_path) << " (" << overlay.width() << " x "
                   << overlay.height() << " pixels, "
                   << transparent_pixels(payload.data(), payload.size()) << " transparent)\n";
    }
    return 0;
}

} // namespace

const Command &preview_command() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const Command command{
        "preview",
        "preview OVERLAY PNG",
        "Reads the overlay file OVERLAY, checks its header and length, converts its UYVY\n"
        "pixels back to RGB and writes them as the RGBA picture PNG. Pixels of the\n"
        "transparent luma 255 (keyed, or outside the picture) get alpha 0. PNG \"-\" writes\n"
        "the picture to standard output. An overlay of more than 8192 x 8192 pixels is\n"
        "refused, to keep the picture within memory.\n",
        2,
        {},
        run_preview};
    return command;
}

} // namespace tessorin_tool
