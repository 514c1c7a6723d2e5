// render: one request to the library, made exactly as a host makes it, with a report of
// what came back and whether the overlay file was built or already there.
#include "tessorin_tool/checks/bitmap_check.h"
#include "tessorin_tool/checks/overlay_check.h"
#include "tessorin_tool/commands/command.h"
#include "tessorin_tool/folder/entry_names.h"
#include "tessorin_tool/folder/opened_folder.h"
#include "tessorin_tool/folder/overlay_reader.h"
#include "tessorin_tool/picture/png_io.h"
#include "tessorin_tool/text/messages.h"
#include "tessorin_tool/text/terminal_text.h"
#include "tessorin_tool/text/tool_error.h"

#include "tessorin.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <syslog.h>

namespace tessorin_tool {

namespace {

namespace fs = std::filesystem;

struct Request {
    std::string directory;
    std::vector<Size> targets;
    Point point{};
    int32_t display = 0;
};

std::string trimmed(const std::string &text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return "";
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The sizes of a --targets file, one WxH a line; "#" starts a comment, and blank lines
// are skipped. "-" is standard input.
std::vector<Size> read_targets(const std::string &path) {
    std::ifstream file;
    if (!is_standard_stream(path)) {
        file.open(path);
        if (!file) {
            throw file_error(path, std::strerror(errno));
        }
    }
    trace("reading", path);
    std::istream &in = is_standard_stream(path) ? std::cin : file;
    std::vector<Size> sizes;
    std::string line;
    for (uint64_t number = 1; std::getline(in, line); ++number) {
        const std::string text = trimmed(line.substr(0, line.find('#')));
        if (text.empty()) {
            continue;
        }
        try {
            sizes.push_back(parse_size("target", text));
        } catch (const UsageError &error) {
            throw file_error(path + ":" + std::to_string(number), error.what());
        }
    }
    if (in.bad()) {
        throw file_error(path, "cannot be read");
    }
    if (sizes.empty()) {
        throw file_error(path, "holds no target resolution (one WxH a line)");
    }
    return sizes;
}

Request parse_request(const Arguments &arguments) {
    Request request;
    request.directory = arguments.positional[0];
    for (const std::string &target : arguments.values("--target")) {
        request.targets.push_back(parse_size("--target", target));
    }
    const std::vector<std::string> lists = arguments.values("--targets");
    if (request.targets.empty() && lists.empty()) {
        throw UsageError("--target WxH or --targets FILE is required");
    }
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
    // Read once the command line is known to be right.
    for (const std::string &list : lists) {
        const std::vector<Size> sizes = read_targets(list);
        request.targets.insert(request.targets.end(), sizes.begin(), sizes.end());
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
    if (directory.size() >= tsr::kNameBytes) {
        throw file_error(directory.substr(0, 60) + "...",
                         "path longer than " + std::to_string(tsr::kNameBytes - 1) + " bytes");
    }
}

// Names in the folder under which something exists (links followed, as the library's
// status query follows them), taken before the request to tell a cache hit from a build.
std::set<std::string> existing_names(const Folder &folder) {
    std::set<std::string> names;
    if (folder.open_error() != 0) {
        return names;
    }
    for (const std::string &name : folder.names()) {
        const FileStatus::Kind kind = folder.status(name).kind;
        if (kind == FileStatus::regular || kind == FileStatus::directory ||
            kind == FileStatus::other) {
            names.insert(name);
        }
    }
    return names;
}

std::string file_name_of(const std::string &path) {
    return path.substr(path.rfind('/') + 1);
}

const char *meaning(int result) {
    const char *text = tsr::result_meaning(result);
    return text == nullptr ? "not a result the library defines" : text;
}

std::string status_of(int result, bool was_there) {
    if (result != 0) {
        return "not built";
    }
    return was_there ? "already there (cache hit: nothing scaled or written)" : "built now";
}

// Why a request gave -5: the same diagnosis of the bitmap as check's, or what is left when
// the bitmap is accepted.
std::string why_not_scaled(const Folder &folder, bool named) {
    if (!named) {
        return "the platform reported no maximum resolution (a width or height of 0)";
    }
    const BitmapCheck bitmap = check_bitmap(folder, folder.status(tsr::kBitmapName));
    if (!bitmap.size) {
        return terminal_safe(bitmap.finding.file) + ": " + terminal_safe(bitmap.finding.text);
    }
    return "the bitmap is accepted, but the output for this target cannot be allocated "
           "(too large, or out of memory)";
}

// The overlay's real size where it differs from the target, which it does where the
// library rounds a side up to a multiple of 4; a warning on standard error where it is
// larger still (a bitmap larger than the maximum). True for that warning.
bool report_size(const Folder &folder, const std::string &name, Size target) {
    trace("reading", folder.shown(name));
    const OverlayFile overlay = open_overlay(folder.fd(), name, folder.shown(name));
    const std::string &path = overlay.path;
    const Size size{overlay.width(), overlay.height()};
    if (size.width == target.width && size.height == target.height) {
        return false;
    }
    const std::string sizes = size_text(size.width, size.height) + " pixels (not the target " +
                              size_text(target.width, target.height);
    const bool rounded =
        size.width == (target.width + 3) / 4 * 4 && size.height == (target.height + 3) / 4 * 4;
    std::cout << "size     " << sizes
              << (rounded ? ": sizes are rounded up to multiples of 4)\n" : ")\n");
    if (within_rounding(size.width, target.width) && within_rounding(size.height, target.height)) {
        return false;
    }
    warn(path + ": " + size_text(size.width, size.height) + " pixels, larger than its target " +
         size_text(target.width, target.height) +
         ": the bitmap is larger than the maximum resolution");
    return true;
}

// An overlay file already there is served as it is; says so when it is broken or stale.
std::optional<Finding> served_fault(const Folder &folder, const std::string &entry) {
    const auto name = parse_overlay_name(entry);
    if (!name) {
        return std::nullopt; // a name that a platform with a negative maximum gives
    }
    auto finding = check_overlay_file(entry, *name, read_sources(folder));
    if (finding && (finding->severity == Severity::ok || finding->severity == Severity::note)) {
        return std::nullopt;
    }
    return finding;
}

// With -v, the files that the request read and wrote: for an overlay built now, the
// bitmap, the key file if any, and the overlay file; for -5 with a name, the bitmap.
void trace_library_files(const Folder &folder, int result, bool named, bool was_there,
                         const std::string &entry) {
    if (!named) {
        return;
    }
    if (result == 0 && !was_there) {
        trace("the library read", folder.shown(tsr::kBitmapName));
        if (folder.status(tsr::kKeyName).kind != FileStatus::missing) {
            trace("the library read", folder.shown(tsr::kKeyName));
        }
        trace("the library wrote", folder.shown(entry));
    } else if (result == -5) {
        trace("the library read", folder.shown(tsr::kBitmapName));
    }
}

struct Outcome {
    int result;
    bool serves_broken; // a cache hit on an overlay file that is broken or stale
    bool oversize;      // an overlay larger than its target
};

Outcome render_one(const Request &request, const Folder &folder, Size target) {
    const std::set<std::string> before = existing_names(folder);
    char path[tsr::kNameBytes] = {};
    std::strncpy(path, request.directory.c_str(), sizeof path - 1);
    uint32_t pos_y = request.point.y;
    uint32_t pos_x = request.point.x;
    const int result = tessorin(path, request.display, &pos_y, &pos_x, target.height, target.width);

    const bool named = request.directory != path;
    const std::string entry = file_name_of(path);
    const bool was_there = before.count(entry) != 0;
    trace_library_files(folder, result, named, was_there, entry);
    std::cout << "overlay  " << (named ? terminal_safe(path) : "(not named)") << "\n"
              << "status   " << status_of(result, was_there) << "\n"
              << "result   " << result << " (" << meaning(result) << ")\n";
    std::optional<Finding> fault;
    bool oversize = false;
    if (result == 0) {
        fault = was_there ? served_fault(folder, entry) : std::nullopt;
        if (fault) {
            std::cout << "check    " << format_finding(*fault) << "\n";
        } else {
            oversize = report_size(folder, entry, target);
        }
    }
    if (result == -5) {
        std::cout << "why      " << why_not_scaled(folder, named) << "\n";
    }
    std::cout << "point    " << request.point.y << "," << request.point.x << " -> " << pos_y << ","
              << pos_x << " (y,x)\n";
    return {result, fault.has_value(), oversize};
}

// What went wrong with one target, or "".
std::string failure_of(const Outcome &outcome) {
    if (outcome.result != 0) {
        return "result " + std::to_string(outcome.result) + " (" + meaning(outcome.result) + ")";
    }
    return outcome.serves_broken ? "serves a broken or stale overlay file" : "";
}

int run_render(const Arguments &arguments) {
    const Request request = parse_request(arguments);
    refuse_non_directory(request.directory);
    // Opened once for the reports around each request; a path that is no folder is left to
    // the library, whose result says so.
    const Folder folder(request.directory);
    std::string failures;
    bool oversize = false;
    // As the host process the tool owns the log; LOG_PERROR puts the library's messages
    // on stderr as well.
    openlog("libtessorin", LOG_PERROR, LOG_USER);
    for (std::size_t i = 0; i < request.targets.size(); ++i) {
        const Size target = request.targets[i];
        std::cout << (i == 0 ? "" : "\n");
        const Outcome outcome = render_one(request, folder, target);
        oversize = oversize || outcome.oversize;
        const std::string failure = failure_of(outcome);
        if (!failure.empty()) {
            failures += (failures.empty() ? "" : "; ") + failure + " for " +
                        size_text(target.width, target.height);
        }
    }
    closelog();
    if (!failures.empty()) {
        throw file_error(request.directory, failures);
    }
    return oversize ? kExitWarnings : 0;
}

} // namespace

const Command &render_command() {
    static const Command command{
        "render",
        "render DIR {--target WxH | --targets FILE}... [--max WxH] [--display N] [--point Y,X]",
        "Asks libtessorin for the overlay of folder DIR (holding \"bmp\" and optionally\n"
        "\"pal\") at each target resolution, as a host does: one call of tessorin() with a\n" +
            std::to_string(tsr::kNameBytes) +
            "-byte buffer per target. Prints the overlay file's name, whether it was built\n"
            "now or was already there (a cache hit), the result, the overlay's real size where\n"
            "it differs from the target (sizes are rounded up to multiples of 4) and the\n"
            "rescaled point. When the result is -5 it says why, with the diagnosis of 'check';\n"
            "a cache hit on a broken or stale overlay file is reported as check reports it.\n"
            "The library's log messages appear on stderr. Overlay files are the same on the\n"
            "host and on the device, so a device's whole set of resolutions can be built here\n"
            "and shipped.\n\n"
            "  -t, --target WxH  a target resolution, width x height; may be given several\n"
            "                    times\n"
            "  --targets FILE    the target resolutions listed in FILE, one WxH a line (\"#\"\n"
            "                    starts a comment; blank lines are skipped; \"-\" reads standard\n"
            "                    input), after those of --target; may be given several times\n"
            "  -m, --max WxH     the display's maximum resolution, reported by the host\n"
            "                    stand-in of the platform library (sets MARDEL_MAX_RESOLUTION)\n"
            "  -d, --display N   the display selector handed to the platform (default 0)\n"
            "  -p, --point Y,X   a point in maximum-resolution pixels to rescale (default 0,0)\n\n"
            "An overlay larger than its target beyond that rounding (from a bitmap larger than\n"
            "the maximum resolution) is warned about on stderr.\n",
        "Exit status: 0 when every result is 0 and no broken overlay is served, 3 when so\n"
        "but an overlay is larger than its target, 1 otherwise (and for a --targets FILE\n"
        "that cannot be read, naming the line at fault), 2 for a command line that cannot\n"
        "be understood.\n",
        1,
        {.options = {"--target", "--targets", "--max", "--display", "--point"},
         .repeatable = {"--target", "--targets"},
         .letters = {{'t', "--target"}, {'m', "--max"}, {'d', "--display"}, {'p', "--point"}}},
        run_render};
    return command;
}

} // namespace tessorin_tool
