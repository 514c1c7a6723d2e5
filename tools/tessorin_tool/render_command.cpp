// render: one request to the library, made exactly as a host makes it, with a report of
// what came back and whether the overlay file was built or already there.
#include "command.h"
#include "tool_error.h"

#include "tessorin.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <set>
#include <syslog.h>

namespace tessorin_tool {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kNameBytes = 4096; // the buffer size the library's contract asks for

struct Request {
    std::string directory;
    Size target{};
    Point point{};
    int32_t display = 0;
};

Request parse_request(const Arguments &arguments) {
    Request request;
    request.directory = arguments.positional[0];
    const auto target = arguments.option("--target");
    if (!target) {
        throw UsageError("--target WxH is required");
    }
    request.target = parse_size("--target", *target);
    if (const auto point = arguments.option("--point")) {
        request.point = parse_point("--point", *point);
    }
    if (const auto display = arguments.option("--display")) {
        request.display = parse_int32("--display", *display);
    }
    // The host stand-in of the platform library reads the maximum from the environment.
    if (const auto max = arguments.option("--max")) {
        const Size size = parse_size("--max", *max);
        const std::string value = std::to_string(size.width) + "x" + std::to_string(size.height);
        setenv("MARDEL_MAX_RESOLUTION", value.c_str(), 1);
    }
    return request;
}

// The library answers a path that is not a directory with 0 and does nothing, which would
// read as success here; such a path is bad input for the tool.
void refuse_non_directory(const std::string &directory) {
    std::error_code error;
    if (fs::exists(directory, error) && !fs::is_directory(directory, error)) {
        throw file_error(directory, "not a directory");
    }
    if (directory.size() >= kNameBytes) {
        throw file_error(directory.substr(0, 60) + "...", "path longer than 4095 bytes");
    }
}

// Names in the folder under which something exists (links followed, as the library's
// status query follows them), taken before the request to tell a cache hit from a build.
std::set<std::string> existing_names(const std::string &directory) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto &entry : fs::directory_iterator(directory, error)) {
        if (fs::exists(entry.path(), error)) {
            names.insert(entry.path().filename().string());
        }
    }
    return names;
}

std::string file_name_of(const std::string &path) { return path.substr(path.rfind('/') + 1); }

const char *meaning(int result) {
    switch (result) {
    case 0: return "overlay ready";
    case -1: return "could not find the overlay folder";
    case -2: return "could not give the palette a name";
    case -3: return "could not give the bitmap a name";
    case -4: return "could not give the overlay a name";
    case -5: return "could not scale the overlay";
    case -6: return "could not save the overlay";
    default: return "not a result the library defines";
    }
}

std::string status_of(int result, bool was_there) {
    if (result != 0) {
        return "not built";
    }
    return was_there ? "already there (cache hit: nothing scaled or written)" : "built now";
}

int run_render(const Arguments &arguments) {
    const Request request = parse_request(arguments);
    refuse_non_directory(request.directory);
    const std::set<std::string> before = existing_names(request.directory);

    char path[kNameBytes] = {};
    std::strncpy(path, request.directory.c_str(), sizeof path - 1);
    uint32_t pos_y = request.point.y;
    uint32_t pos_x = request.point.x;
    // As the host process the tool owns the log; LOG_PERROR puts the library's messages
    // on stderr as well.
    openlog("libtessorin", LOG_PERROR, LOG_USER);
    const int result = tessorin(path, request.display, &pos_y, &pos_x, request.target.height,
                                request.target.width);
    closelog();

    const bool named = request.directory != path;
    std::cout << "overlay  " << (named ? path : "(not named)") << "\n"
              << "status   " << status_of(result, before.count(file_name_of(path)) != 0) << "\n"
              << "result   " << result << " (" << meaning(result) << ")\n"
              << "point    " << request.point.y << "," << request.point.x << " -> " << pos_y << ","
              << pos_x << " (y,x)\n";
    if (result != 0) {
        throw file_error(request.directory,
                         "result " + std::to_string(result) + " (" + meaning(result) + ")");
    }
    return 0;
}

} // namespace

const Command &render_command() {
    static const Command command{
        "render",
        "render DIR --target WxH [--max WxH] [--display N] [--point Y,X]",
        "Asks libtessorin for the overlay of folder DIR (holding \"bmp\" and optionally\n"
        "\"pal\") at the target resolution, as a host does: one call of tessorin() with a\n"
        "4096-byte buffer. Prints the overlay file's name, whether it was built now or\n"
        "was already there (a cache hit), the result and the rescaled point. The\n"
        "library's log messages appear on stderr.\n\n"
        "  --target WxH   the target resolution, width x height\n"
        "  --max WxH      the display's maximum resolution, reported by the host stand-in\n"
        "                 of the platform library (sets MARDEL_MAX_RESOLUTION)\n"
        "  --display N    the display selector handed to the platform (default 0)\n"
        "  --point Y,X    a point in maximum-resolution pixels to rescale (default 0,0)\n\n"
        "Exit status 0 when the result is 0, else 1.\n",
        1,
        {"--target", "--max", "--display", "--point"},
        run_render};
    return command;
}

} // namespace tessorin_tool
