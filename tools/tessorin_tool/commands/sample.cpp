// sample: draws the project's own sample overlay picture as a PNG.
#include "tessorin_tool/commands/command.h"
#include "tessorin_tool/picture/png_io.h"
#include "tessorin_tool/picture/sample_picture.h"
#include "tessorin_tool/text/messages.h"
#include "tessorin_tool/text/terminal_text.h"

#include <iostream>

namespace tessorin_tool {

namespace {

// Draws the picture at the default or the requested size, writes it, and then reports it. The one
// positional argument is indexed without a test, so the caller must have made sure of it.
int run_sample(const Arguments &arguments) {
    const std::string &png_path = arguments.positional[0];
    Size size{1920, 1080};
    if (const auto text = arguments.option("--size")) {
        // Replaces both sides of the default together: "640x360" gives width 640 and height 360. A
        // malformed value leaves as a UsageError, before anything is drawn or written.
        size = parse_size("--size", *text);
    }
    write_png(png_path, draw_sample_picture(size.width, size.height));
    if (!is_standard_stream(png_path)) { // the PNG itself is on standard output
        // Reached only after write_png has returned, so a write that throws is never reported as
        // written.
        progress() << "wrote " << terminal_safe(png_path) << " (" << size.width << " x "
                   << size.height << ", transparent background)\n";
    }
    return 0;
}

} // namespace

// The command is a function-local static: it is built once, on the first call, and later calls
// return the same object.
const Command &sample_command() {
    static const Command command{
        "sample",
        "sample PNG [--size WxH]",
        "Draws the sample overlay picture (a channel badge, colour bars with a grey ramp,\n"
        "a hue ring and a caption banner on a transparent background) and writes it as the\n"
        "RGBA picture PNG (\"-\" writes it to standard output), ready for import, as in\n\n"
        "  tessorin-tool sample sample.png\n"
        "  tessorin-tool import sample.png overlay --key auto\n\n"
        "where --key auto keys it with a colour that the picture does not use.\n\n"
        "  -s, --size WxH  the picture's size (default 1920x1080, the size it is designed\n"
        "                  for)\n",
        "Exit status: 0 written, 1 when PNG cannot be written, 2 for a command line that\n"
        "cannot be understood.\n",
        1,
        {.options = {"--size"}, .letters = {{'s', "--size"}}},
        run_sample};
    return command;
}

} // namespace tessorin_tool
