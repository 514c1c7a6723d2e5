#include "tessorin_tool/checks/folder_check.h"

#include "tessorin_tool/checks/key_coverage.h"
#include "tessorin_tool/checks/overlay_check.h"
#include "tessorin_tool/folder/entry_names.h"
#include "tessorin_tool/folder/opened_folder.h"
#include "tessorin_tool/text/tool_error.h"

#include <cerrno>
#include <cstring>

namespace tessorin_tool {

namespace {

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

std::string leftover_reason(Leftover leftover) {
    if (leftover == Leftover::earlier_save) {
        return "left by a save of a version before 1.1.0 that did not finish; nothing reads "
               "it, and the library does not remove it";
    }
    return "left by a save that did not finish; nothing reads it";
}

// One entry's finding; a file that cannot be read is a finding of its own, and the
// other entries are still checked.
std::optional<Finding> check_entry(const std::string &name, const OverlaySources &sources) {
    const Folder &folder = *sources.folder;
    try {
        if (const auto overlay = parse_overlay_name(name)) {
            if (const Naming stop = naming(folder.path(), &*overlay); stop.result != 0) {
                return Finding{Severity::warning, folder.shown(name),
                               naming_fault(stop) + "; nothing reads it"};
            }
            return check_overlay_file(name, *overlay, sources);
        }
        if (const Leftover leftover = leftover_kind(name); leftover != Leftover::none) {
            return Finding{Severity::warning, folder.shown(name), leftover_reason(leftover),
                           folder.status(name)};
        }
    } catch (const FileError &error) {
        return Finding{Severity::error, folder.shown(name), error.fault()};
    }
    return std::nullopt;
}

} // namespace

void refuse_unopened(const Folder &folder) {
    const std::string &directory = folder.path();
    switch (folder.open_error()) {
    case 0:
        return;
    case ENOENT:
        throw file_error(directory, "missing: requests give -1");
    case ENOTDIR:
        throw file_error(directory, "not a directory: requests give 0 at once and build nothing");
    default:
        throw file_error(directory, "cannot be opened (" +
                                        std::string(std::strerror(folder.open_error())) +
                                        "): requests give -1");
    }
}

std::vector<Finding> check_folder(const Folder &folder, std::optional<Size> max) {
    const std::string &directory = folder.path();
    refuse_unopened(folder);
    const OverlaySources sources = read_sources(folder);
    std::vector<Finding> findings;
    if (sources.naming.result != 0) {
        findings.push_back({Severity::error, directory, naming_fault(sources.naming)});
    }
    findings.push_back(sources.bitmap.finding);
    if (sources.bitmap.size && max) {
        findings.push_back(size_against_max(sources.bitmap_path, *sources.bitmap.size, *max));
    }
    findings.push_back(sources.key.finding);
    if (auto coverage = check_key_coverage(sources)) {
        findings.push_back(std::move(*coverage));
    }
    std::vector<std::string> names;
    try {
        names = folder.names();
    } catch (const FileError &error) {
        findings.push_back({Severity::warning, directory,
                            error.fault() + ": its overlay files and leftovers are not checked"});
    }
    for (const std::string &name : names) {
        if (auto finding = check_entry(name, sources)) {
            findings.push_back(std::move(*finding));
        }
    }
    return findings;
}

} // namespace tessorin_tool
