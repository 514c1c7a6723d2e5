#include "tessorin_tool/checks/overlay_check.h"

#include "tessorin_tool/text/messages.h"

#include "tessorin_tool/folder/overlay_reader.h"

#include "folder/name_state.h"
#include "folder/overlay_size.h"

#include "tessorin.h"

#include <cstring>
#include <memory>

namespace tessorin_tool {

namespace {

struct MatrixFree {
    void operator()(matrix *m) const { matrix_free(m); }
};
using Picture = std::unique_ptr<matrix, MatrixFree>;

// The picture a request for `name` builds now, made by the library itself with the steps
// and the key a request uses; null when it builds none.
Picture build_now(const tsr::OverlayName &name, const OverlaySources &sources) {
    const tsr::ScaleSteps steps = tsr::scale_steps(name);
    const tsr::ColourKey key = sources.key.library_key;
    matrix *built = nullptr;
    const std::string bitmap = sources.folder->library_path(tsr::kBitmapName);
    overlay_scale(&built, bitmap.c_str(), key.r, key.g, key.b, steps.y, steps.x);
    return Picture(built);
}

// The size of the overlay that a request for `name` builds from the accepted bitmap, by the
// library's own rule; nothing when it builds none (no side from 1 to 65535).
std::optional<Size> built_size(const tsr::OverlayName &name, Size bitmap) {
    const tsr::ScaleSteps steps = tsr::scale_steps(name);
    const uint32_t width = tsr::overlay_output_size(bitmap.width, steps.x);
    const uint32_t height = tsr::overlay_output_size(bitmap.height, steps.y);
    if (width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF) {
        return std::nullopt;
    }
    return Size{width, height};
}

// What comparing the file with the overlay a request builds now found.
struct Comparison {
    enum { same, different, not_made } outcome;
    std::string text; // how it differs, or why no comparison was made
};

// Compares the file's pixels with those the library builds now; the file's header already
// matches the size built.
Comparison compare_pixels(const OverlayFile &file, const tsr::OverlayName &name,
                          const OverlaySources &sources) {
    if (uint64_t{file.width()} * file.height() > kLargestCompared) {
        return {Comparison::not_made,
                "not compared: more pixels than check builds to compare (at most " +
                    std::to_string(kLargestCompared) + ", " +
                    size_text(kLargestComparedSide, kLargestComparedSide) + ")"};
    }
    const Picture built = build_now(name, sources);
    if (!built) {
        return {Comparison::not_made,
                "not compared: the library could not build it now (out of memory, or the "
                "bitmap changed)"};
    }
    const uint8_t *expected = built->row_table[0];
    bool same = true;
    read_payload(file, [&](const uint8_t *bytes, std::size_t n) {
        same = same && std::memcmp(bytes, expected, n) == 0;
        expected += n;
    });
    return same ? Comparison{Comparison::same, ""}
                : Comparison{Comparison::different,
                             "its pixels differ from the overlay the library builds now"};
}

// "older than DIR/bmp" when the file was written before a source changed; else "".
std::string staleness(const FileStatus &overlay, const OverlaySources &sources) {
    if (sources.bitmap_status.kind != FileStatus::missing &&
        modified_before(overlay, sources.bitmap_status)) {
        return "older than " + sources.bitmap_path;
    }
    if (sources.key_status.kind != FileStatus::missing &&
        modified_before(overlay, sources.key_status)) {
        return "older than " + sources.key_path;
    }
    return "";
}

// The header and the length; the fault, or "".
std::string form_fault(const OverlayFile &file) {
    if (const std::string fault = header_fault(file); !fault.empty()) {
        return fault;
    }
    if (file.length != file.expected_length()) {
        return "length " + std::to_string(file.length) + " bytes, where the header's " +
               size_text(file.width(), file.height()) + " pixels need " +
               std::to_string(file.expected_length());
    }
    return "";
}

Finding served_broken(const std::string &path, const std::string &fault, const FileStatus &entry) {
    return {Severity::error, path, fault + "; requests serve it as it is", entry};
}

// What requests do with an entry whose status they cannot query: they build the overlay and
// then fail to save it under a name that leads nowhere.
Finding unsavable(const std::string &path, const FileStatus &entry) {
    return {Severity::error, path,
            entry.fault + ": requests find no overlay there and cannot save one (-6)", entry};
}

// A file whose header cannot match its name is found before anything is built: the name
// and the bitmap give the size the library builds.
Finding judge_contents(const OverlayFile &file, const FileStatus &status,
                       const tsr::OverlayName &name, const OverlaySources &sources) {
    const std::string stale = staleness(status, sources);
    const std::string and_stale = stale.empty() ? "" : stale + ", and ";
    const std::string size = size_text(file.width(), file.height()) + " pixels";
    const auto built = sources.bitmap.size ? built_size(name, *sources.bitmap.size) : std::nullopt;
    if (!built) {
        if (!stale.empty()) {
            return served_broken(file.path, stale + ": built from an earlier version", status);
        }
        return {Severity::ok, file.path,
                size + (sources.bitmap.size
                            ? "; not compared: the library builds nothing for this name from the "
                              "bitmap (a size that no scale of it gives)"
                            : "; not compared with the bitmap, which the library refuses")};
    }
    if (built->width != file.width() || built->height != file.height()) {
        return served_broken(file.path,
                             and_stale + "its header says " + size + ", but the library builds " +
                                 size_text(built->width, built->height) + " for this name",
                             status);
    }
    const Comparison compared = compare_pixels(file, name, sources);
    switch (compared.outcome) {
    case Comparison::different:
        return served_broken(file.path, and_stale + compared.text, status);
    case Comparison::not_made:
        return {Severity::warning, file.path,
                (stale.empty() ? "" : stale + "; ") + size + "; " + compared.text};
    case Comparison::same:
        break;
    }
    return stale.empty() ? Finding{Severity::ok, file.path, size + ", as the library builds it now"}
                         : Finding{Severity::note, file.path,
                                   size + ", " + stale + " but as the library builds it now"};
}

} // namespace

Naming naming(const std::string &directory, const tsr::OverlayName *overlay) {
    if (directory.size() >= tsr::kNameBytes) {
        return {-2, tsr::kKeyName};
    }
    char path[tsr::kNameBytes] = {};
    directory.copy(path, sizeof path - 1);
    tsr::RequestNames names;
    const tsr::OverlayName unnamed{};
    switch (tsr::form_request_names(path, directory.size(), overlay ? *overlay : unnamed, &names)) {
    case -2:
        return {-2, tsr::kKeyName};
    case -3:
        return {-3, tsr::kBitmapName};
    case -4:
        if (overlay != nullptr) {
            tsr::format_overlay_name(path, sizeof path, "", *overlay); // "/TWxTH_MWxMH"
            return {-4, path + 1};
        }
        break;
    default:
        break;
    }
    return {};
}

std::string naming_fault(const Naming &naming) {
    return "the path of " + naming.name + " is too long for the library's " +
           std::to_string(tsr::kNameBytes) + "-byte names: requests give " +
           std::to_string(naming.result) + " (" + tsr::result_meaning(naming.result) + ")";
}

OverlaySources read_sources(const Folder &folder) {
    const Naming names = naming(folder.path());
    const FileStatus bitmap_status = folder.status(tsr::kBitmapName);
    const FileStatus key_status = folder.status(tsr::kKeyName);
    for (const FileStatus *status : {&bitmap_status, &key_status}) {
        if (status->kind == FileStatus::regular) {
            trace("reading", folder.shown(status->name));
        }
    }
    return {&folder,
            names,
            folder.shown(tsr::kBitmapName),
            check_bitmap(folder, bitmap_status, names.result == 0),
            bitmap_status,
            folder.shown(tsr::kKeyName),
            check_key_file(folder, key_status),
            key_status};
}

std::optional<Finding> check_overlay_file(const std::string &entry, const tsr::OverlayName &name,
                                          const OverlaySources &sources) {
    const FileStatus status = sources.folder->status(entry);
    const std::string path = sources.folder->shown(entry);
    switch (tsr::examine_name(sources.folder->fd(), entry.c_str()).holds) {
    case tsr::NameHolds::nothing:
        return std::nullopt;
    case tsr::NameHolds::unusable:
        return unsavable(path, status);
    case tsr::NameHolds::unfinished:
        return Finding{Severity::warning, path,
                       "a save in place that did not finish: requests build it again", status};
    case tsr::NameHolds::answer:
        break;
    }
    // What requests serve: why it is wrong, when it is no regular file.
    switch (status.kind) {
    case FileStatus::missing:
    case FileStatus::dangling:
    case FileStatus::loop:
    case FileStatus::unknown:
        return unsavable(path, status);
    case FileStatus::directory:
    case FileStatus::other:
        return served_broken(path, status.fault, status);
    case FileStatus::regular:
        break;
    }
    trace("reading", path);
    if (status.length == 0) {
        return served_broken(path, "empty (0 bytes)", status);
    }
    if (status.length < kOverlayHeaderBytes) {
        return served_broken(path,
                             std::to_string(status.length) + " bytes, shorter than the " +
                                 std::to_string(kOverlayHeaderBytes) + "-byte header",
                             status);
    }
    const OverlayFile file = open_overlay(sources.folder->fd(), entry, path);
    if (const std::string fault = form_fault(file); !fault.empty()) {
        return served_broken(path, fault, status);
    }
    return judge_contents(file, status, name, sources);
}

} // namespace tessorin_tool
