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

#include <sys/stat.h>

#include <optional>

namespace tessorin_tool {

namespace {

// The payload of an overlay no larger than kPreviewSide squared.
std::vector<uint8_t> payload_of(const OverlayFile &overlay) {
    // Checked before any memory is reserved, because the size comes from the file's own header and
    // the whole payload is about to be held at once.
    if (!within_preview(overlay.width(), overlay.height())) {
        throw file_error(overlay.path,
                         beyond_preview(overlay.width(), overlay.height(), "converts"));
    }
    std::vector<uint8_t> payload;
    // The header counts towards the expected length but is not part of the payload, hence the
    // subtraction. Reserving the full amount spares the appends below repeated reallocation.
    payload.reserve(overlay.expected_length() - kOverlayHeaderBytes);
    // The reader hands over the bytes as runs of n, and appending them in the order they arrive
    // rebuilds the payload in file order.
    read_payload(overlay, [&](const uint8_t *bytes, std::size_t n) {
        payload.insert(payload.end(), bytes, bytes + n);
    });
    return payload;
}

// The offset is put as y before x, the same order in which --point and --at take it.
std::string framed_text(const FrameSettings &frame) {
    return size_text(frame.target.width, frame.target.height) + " pixels, the overlay at " +
           std::to_string(frame.at.y) + "," + std::to_string(frame.at.x) + " (y,x)";
}

// True when `output` names the very file `input` names: the same device and inode, through
// whatever path, link or hard link. An output that does not exist yet is another file.
bool same_file(const std::string &input, const std::string &output) {
    struct stat in {};
    struct stat out {};
    // Inode numbers are unique only within one device, so both fields must match. The fields are
    // compared only after both queries succeed; with a failed one the zeroed structures would tell
    // nothing.
    return ::stat(input.c_str(), &in) == 0 && ::stat(output.c_str(), &out) == 0 &&
           in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

// A frame that shows nothing of the overlay: placed past the frame's edges, or with only
// transparent pixels within them. True when it warned.
bool warn_if_unseen(const FrameSettings &settings, const Frame &frame) {
    if (frame.shown != 0) {
        return false;
    }
    // Positions count from 0, so the first one outside equals the side itself: in a frame 1920
    // wide, x = 1919 still leaves one column of the overlay within and x = 1920 leaves none.
    const bool outside =
        settings.at.y >= settings.target.height || settings.at.x >= settings.target.width;
    warn("the frame shows nothing of the overlay: " +
         (outside ? "at " + std::to_string(settings.at.y) + "," + std::to_string(settings.at.x) +
                        " (y,x) it lies past the edges of the frame of " +
                        size_text(settings.target.width, settings.target.height) + " pixels"
                  : std::string("the part of it within the frame is transparent")));
    return true;
}

// Refuses bad input step by step, cheapest test first, and writes only once the whole picture is
// in memory. Faults leave as exceptions; the return value only tells a plain success from a frame
// that shows nothing. Both positional arguments are indexed without a test here, so the caller
// must have made sure of two.
int run_preview(const Arguments &arguments) {
    const std::string &overlay_path = arguments.positional[0];
    const std::string &png_path = arguments.positional[1];
    // Must come before write_png, which would otherwise destroy the input. A standard stream is no
    // file name, so it skips the comparison.
    if (!is_standard_stream(png_path) && same_file(overlay_path, png_path)) {
        throw UsageError("PNG " + png_path +
                         " is the overlay file itself: preview would write "
                         "over it");
    }
    // Empty when the plain picture is wanted. The overlay's path is passed along because its name
    // can supply the target and maximum resolutions.
    const auto frame = frame_settings(arguments, overlay_path);
    trace("reading", overlay_path);
    const OverlayFile overlay = open_overlay(overlay_path);
    check_overlay(overlay);
    // Zero needs its own test, since a width of 0 is even and would pass the parity test below.
    if (overlay.width() == 0 || overlay.height() == 0) {
        throw file_error(overlay.path, "the overlay holds no pixels");
    }
    // Two neighbouring pixels share one U and one V in a group of four bytes: a width of 6 makes
    // three whole groups a row, while 5 would end in half a group.
    if (overlay.width() % 2 != 0) {
        throw file_error(overlay.path, "odd width " + std::to_string(overlay.width()) +
                                           ": UYVY holds pixels in pairs");
    }
    const std::vector<uint8_t> payload = payload_of(overlay);
    const RgbaImage picture = uyvy_to_rgba(payload, overlay.width(), overlay.height());
    // The whole Frame is kept, not just its picture, because its shown value is needed after the
    // writing.
    const std::optional<Frame> framed =
        frame ? std::optional(frame_picture(*frame, picture)) : std::nullopt;
    write_png(png_path, framed ? framed->picture : picture);
    // With the PNG on standard output there is no file to name, so the report is left out.
    if (!is_standard_stream(png_path)) {
        // The transparent count is taken from the UYVY payload, not from the converted picture,
        // and is reported only without a frame; a framed picture reports its size and the
        // overlay's place instead.
        progress() << "wrote " << terminal_safe(png_path) << " ("
                   << (frame ? framed_text(*frame)
                             : size_text(overlay.width(), overlay.height()) + " pixels, " +
                                   std::to_string(
                                       transparent_pixels(payload.data(), payload.size())) +
                                   " transparent")
                   << ")\n";
    }
    // Warns after the PNG is written, so an empty-looking frame still leaves its file. framed
    // holds a value exactly when frame does, which makes both dereferences valid once framed is
    // tested.
    return framed && warn_if_unseen(*frame, *framed) ? kExitWarnings : 0;
}

} // namespace

// The command is built on the first call, as its help text is put together at run time from
// kPreviewSide, and the reference stays valid until the program ends.
const Command &preview_command() {
    static const Command command{
        "preview",
        "preview OVERLAY PNG [--frame [--point Y,X | --at Y,X] [--target WxH] [--max WxH] "
        "[--background PNG]]",
        "Reads the overlay file OVERLAY, checks its header and length, converts its UYVY\n"
        "pixels back to RGB and writes them as the RGBA picture PNG. Pixels of the\n"
        "transparent luma 255 (keyed, or outside the picture) get alpha 0. PNG \"-\" writes\n"
        "the picture to standard output; a PNG that is OVERLAY itself is refused. An\n"
        "overlay or a frame of more than " +
            size_text(kPreviewSide, kPreviewSide) +
            " pixels is refused, to keep the picture\n"
            "within memory.\n\n"
            "  --frame          write instead what a viewer sees: a picture of the target\n"
            "                   resolution with the overlay's top-left pixel at the point,\n"
            "                   over a checkerboard, clipped at the edges; a warning when it\n"
            "                   shows nothing of the overlay\n"
            "  -p, --point Y,X  the point in maximum-resolution pixels, rescaled as render\n"
            "                   reports it (default 0,0)\n"
            "  --at Y,X         the point in target pixels, instead of --point\n"
            "  -t, --target WxH the target resolution, when OVERLAY's name (TWxTH_MWxMH)\n"
            "                   does not give it\n"
            "  -m, --max WxH    the maximum resolution, for --point, likewise\n"
            "  --background PNG a picture of the target resolution to show instead of the\n"
            "                   checkerboard\n",
        "Exit status: 0 written, 3 written but the frame shows nothing of the overlay (it\n"
        "lies past the frame's edges, or is transparent within them), 1 for an overlay file\n"
        "that cannot be read or a PNG that cannot be written, 2 for a command line that\n"
        "cannot be understood (a PNG that is OVERLAY among them).\n",
        2,
        {.options = frame_options(),
         .flags = {"--frame"},
         .letters = {{'p', "--point"}, {'t', "--target"}, {'m', "--max"}}},
        run_preview};
    return command;
}

} // namespace tessorin_tool
