#include "folder_check.h"

#include "file_status.h"
#include "key_coverage.h"
#include "overlay_check.h"
#include "overlay_folder.h"
#include "tool_error.h"

#include <algorithm>
#include <filesystem>

namespace tessorin_tool {

namespace {

namespace fs = std::filesystem;

// A bitmap smaller than the maximum is legitimate (a logo placed by the point); a larger
// one gives overlays larger than their targets. A side that exceeds the maximum only by
// its rounding up to a multiple of 4 is what import makes of a picture drawn at a maximum
// width that the library cannot read, and the overlays for that maximum are rounded up
// to the same size anyway.
Finding size_against_max(const std::string &path, Size size, Size max) {
    const std::string pixels = size_text(size.width, size.height) + " pixels, ";
    const std::string against = " the maximum resolution " + size_text(max.width, max.height);
    if (size.width == max.width && size.height == max.height) {
        return {Severity::ok, path, pixels + "the size of" + against};
    }
    if (size.width <= max.width && size.height <= max.height) {
        return {Severity::note, path,
                pixels + "smaller than" + against +
                    ": overlays cover part of the screen, placed by the caller's point"};
    }
    if (within_rounding(size.width, max.width) && within_rounding(size.height, max.height)) {
        return {Severity::note, path,
                pixels + "larger than" + against +
                    " only by the rounding up to a multiple of 4, as overlays are rounded too"};
    }
    return {Severity::warning, path,
            pixels + "larger than" + against + ": overlays come out larger than their targets"};
}

std::vector<std::string> sorted_names(const std::string &directory) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(directory, error), end; !error && it != end;
         it.increment(error)) {
        names.push_back(it->path().filename().string());
    }
    if (error) {
        throw file_error(directory, "cannot list the folder: " + error.message());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string leftover_reason(Leftover leftover) {
    if (leftover == Leftover::earlier_save) {
        return "left by a save of an earlier version of the library that did not finish; "
               "nothing reads it, and the library no longer removes it";
    }
    return "left by a save that did not finish; nothing reads it";
}

// The folder's overlay files and leftovers, in the order of their names.
void check_entries(const std::string &directory, const OverlaySources &sources,
                   std::vector<Finding> &findings) {
    for (const std::string &name : sorted_names(directory)) {
        const std::string path = directory + "/" + name;
        if (const auto overlay = parse_overlay_name(name)) {
            if (auto finding = check_overlay_file(path, *overlay, sources)) {
                findings.push_back(std::move(*finding));
            }
        } else if (const Leftover leftover = leftover_kind(name); leftover != Leftover::none) {
            findings.push_back({Severity::warning, path, leftover_reason(leftover), true});
        }
    }
}

} // namespace

std::vector<Finding> check_folder(const std::string &directory, std::optional<Size> max) {
    const FileStatus status = file_status(directory);
    if (status.kind == FileStatus::missing) {
        throw file_error(directory, "missing: requests give -1");
    }
    if (status.kind == FileStatus::unknown) {
        throw file_error(directory, "cannot be queried (" + status.fault + "): requests give -1");
    }
    if (status.kind != FileStatus::directory) {
        throw file_error(directory, "not a directory: requests give 0 at once and build nothing");
    }
    const OverlaySources sources = read_sources(directory);
    std::vector<Finding> findings{sources.bitmap.finding};
    if (sources.bitmap.size && max) {
        findings.push_back(size_against_max(sources.bitmap_path, *sources.bitmap.size, *max));
    }
    findings.push_back(sources.key.finding);
    if (auto coverage = check_key_coverage(sources)) {
        findings.push_back(std::move(*coverage));
    }
    check_entries(directory, sources, findings);
    return findings;
}

} // namespace tessorin_tool
