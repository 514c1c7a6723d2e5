#include "tessorin_tool/checks/overlay_check.h"

#include "tessorin_tool/text/messages.h"

#include "tessorin_tool/folder/overlay_reader.h"

#include "folder/name_state.h"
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

// How the file differs from what a request builds now; "" when it does not; nothing when
// there is nothing to compare with.
std::optional<std::string> difference(const OverlayFile &file, const tsr::OverlayName &name,
                                      const OverlaySources &sources) {
    if (!sources.bitmap.size) {
        return std::nullopt;
    }
    const Picture built = build_now(name, sources);
    if (!built) {
        return std::nullopt;
    }
    const uint32_t width = built->width / 2;
    if (width != file.width() || built->height != file.height()) {
        return "its header says " + size_text(file.width(), file.height()) +
               " pixels, but the library builds " + size_text(width, built->height) +
               " for this name";
    }
    const uint8_t *expected = built->row_table[0];
    bool same = true;
    read_payload(file, [&](const uint8_t *bytes, std::size_t n) {
        same = same && std::memcmp(bytes, expected, n) == 0;
        expected += n;
    });
    return same ? std::string() : "its pixels differ from the overlay the library builds now";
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

Finding judge_contents(const OverlayFile &file, const FileStatus &status,
                       const tsr::OverlayName &name, const OverlaySources &sources) {
    const std::string stale = staleness(status, sources);
    const auto differs = difference(file, name, sources);
    const std::string size = size_text(file.width(), file.height()) + " pixels";
    if (differs && !differs->empty()) {
        return served_broken(file.path, (stale.empty() ? "" : stale + ", and ") + *differs, status);
    }
    if (differs) {
        return stale.empty()
                   ? Finding{Severity::ok, file.path, size + ", as the library builds it now"}
                   : Finding{Severity::note, file.path,
                             size + ", " + stale + " but as the library builds it now"};
    }
    if (!stale.empty()) {
        return served_broken(file.path, stale + ": built from an earlier version", status);
    }
    return {Severity::ok, file.path,
            size + (sources.bitmap.size
                        ? "; not compared: the library builds nothing for this name from the "
                          "bitmap (a size that no scale of it gives)"
                        : "; not compared with the bitmap, which the library refuses")};
}

} // namespace

Naming naming(const std::string &directory, const tsr::OverlayName *overlay) {
    char name[tsr::kNameBytes];
    if (!tsr::folder_file_name(name, directory.c_str(), tsr::kKeyName)) {
        return {-2, tsr::kKeyName};
    }
    if (!tsr::folder_file_name(name, directory.c_str(), tsr::kBitmapName)) {
        return {-3, tsr::kBitmapName};
    }
    if (overlay != nullptr &&
        !tsr::format_overlay_name(name, sizeof name, directory.c_str(), *overlay)) {
        tsr::format_overlay_name(name, sizeof name, "", *overlay); // "/TWxTH_MWxMH"
        return {-4, name + 1};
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
    switch (status.kind) {
    case FileStatus::missing:
        return std::nullopt;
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
    if (tsr::examine_name(sources.folder->fd(), entry.c_str()).holds ==
        tsr::NameHolds::unfinished) {
        return Finding{Severity::warning, path,
                       "a save in place that did not finish: requests build it again", status};
    }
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
