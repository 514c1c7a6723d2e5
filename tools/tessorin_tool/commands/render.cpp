// render: one request to the library, made as a host makes it but on a path through the
// opened folder, with a report of what came back and whether the overlay file was built or
// already there.
#include "tessorin_tool/checks/bitmap_check.h"
#include "tessorin_tool/checks/folder_check.h"
#include "tessorin_tool/checks/overlay_check.h"
#include "tessorin_tool/commands/command.h"
#include "tessorin_tool/folder/entry_names.h"
#include "tessorin_tool/folder/opened_folder.h"
#include "tessorin_tool/folder/overlay_reader.h"
#include "tessorin_tool/folder/owner_identity.h"
#include "tessorin_tool/picture/png_io.h"
#include "tessorin_tool/text/messages.h"
#include "tessorin_tool/text/terminal_text.h"
#include "tessorin_tool/text/tool_error.h"

#include "folder/name_state.h"
#include "mardel.h"
#include "tessorin.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <syslog.h>

namespace tessorin_tool {

namespace {

constexpr std::size_t kTargetsFileBytes = std::size_t{1} << 20;

struct Request {
    std::string directory;
    std::vector<Size> targets;
    Point point{};
    int32_t display = 0;
    bool follow_links = false;
};

std::string trimmed(const std::string &text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return "";
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The sizes of a --targets file, one WxH a line; "#" starts a comment, and blank lines
// are skipped. "-" is standard input; a file is looked at before it is opened, and one of
// more than kTargetsFileBytes is refused.
std::vector<Size> read_targets(const std::string &path) {
    std::istringstream file;
    if (!is_standard_stream(path)) {
        file.str(read_small_file(path, kTargetsFileBytes));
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
    request.follow_links = arguments.flag("--follow-links");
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

// Paths longer than the library's names are refused before any folder is opened.
void refuse_long_path(const std::string &directory) {
    if (directory.size() >= tsr::kNameBytes) {
        throw file_error(directory.substr(0, 60) + "...",
                         "path longer than " + std::to_string(tsr::kNameBytes - 1) + " bytes");
    }
}

// The overlay file's name that a request for `target` looks for, as the platform reports the
// maximum now; "" when it reports none.
std::string expected_entry(const Request &request, Size target) {
    int max_width = 0;
    int max_height = 0;
    get_max_resolution(&max_width, &max_height, request.display);
    char name[tsr::kNameBytes];
    if (max_width == 0 || max_height == 0 ||
        !tsr::format_overlay_name(name, sizeof name, "",
                                  {target.width, target.height, max_width, max_height})) {
        return "";
    }
    return name + 1; // after the "/"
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

// The request is made on a path of the typed path's length that means the opened folder,
// so that its results are those of the typed path and a swap of the folder changes nothing.
// What stands under the overlay's name before it is the library's own decision of whether
// the request serves it (a cache hit) or builds.
Outcome render_one(const Request &request, const Folder &folder, Size target) {
    const std::string expected = expected_entry(request, target);
    const bool was_there =
        !expected.empty() &&
        tsr::examine_name(folder.fd(), expected.c_str()).holds == tsr::NameHolds::answer;
    const std::string path = folder.request_path(request.directory.size());
    char buffer[tsr::kNameBytes] = {};
    path.copy(buffer, sizeof buffer - 1);
    uint32_t pos_y = request.point.y;
    uint32_t pos_x = request.point.x;
    const int result =
        tessorin(buffer, request.display, &pos_y, &pos_x, target.height, target.width);

    const bool named = path != buffer;
    const std::string entry = named ? buffer + path.size() + 1 : "";
    trace_library_files(folder, result, named, was_there, entry);
    std::cout << "overlay  "
              << (named ? terminal_safe(folder.shown(entry)) : std::string("(not named)")) << "\n"
              << "status   " << status_of(result, was_there && entry == expected) << "\n"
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

int render_all(const Request &request, const Folder &folder) {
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

int run_render(const Arguments &arguments) {
    const Request request = parse_request(arguments);
    refuse_long_path(request.directory);
    const Folder folder(request.directory, others_link_policy(request.follow_links, true));
    refuse_unopened(folder);
    return as_folder_owner(folder, [&] { return render_all(request, folder); });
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
            "  -p, --point Y,X   a point in maximum-resolution pixels to rescale (default 0,0)\n"
            "  --follow-links    work where DIR leads when it is another user's symbolic link\n"
            "                    (refused otherwise)\n\n"
            "An overlay larger than its target beyond that rounding (from a bitmap larger than\n"
            "the maximum resolution) is warned about on stderr.\n",
        "Exit status: 0 when every result is 0 and no broken overlay is served, 3 when so\n"
        "but an overlay is larger than its target, 1 otherwise (and for a --targets FILE\n"
        "that cannot be read, naming the line at fault), 2 for a command line that cannot\n"
        "be understood.\n",
        1,
        {.options = {"--target", "--targets", "--max", "--display", "--point"},
         .repeatable = {"--target", "--targets"},
         .flags = {"--follow-links"},
         .letters = {{'t', "--target"}, {'m', "--max"}, {'d', "--display"}, {'p', "--point"}}},
        run_render};
    return command;
}

} // namespace tessorin_tool
