/*
 * Judges an overlay file by comparing it with what the library builds for the same name now.
 * read_sources runs first and looks at the bitmap and the key file; its result is then handed to
 * check_overlay_file. The tests there go from cheap to costly: file status, length, header, and
 * last a full build whose pixels are compared. File times only colour the verdict when the pixels
 * can be compared, and decide it when they cannot.
 */
#include "overlay_check.h"

#include "overlay_reader.h"

#include "tessorin.h"

#include <cstring>
#include <memory>

namespace tessorin_tool {

namespace {

// unique_ptr does not call its deleter on a null pointer, so a build that yields nothing never
// reaches matrix_free.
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
    // The vertical step goes in before the horizontal one. `built` stays null unless the call sets
    // it, which is how the caller learns that nothing was built.
    overlay_scale(&built, sources.bitmap_path.c_str(), key.r, key.g, key.b, steps.y, steps.x);
    return Picture(built);
}

// How the file differs from what a request builds now; "" when it does not; nothing when
// there is nothing to compare with.
std::optional<std::string> difference(const OverlayFile &file, const tsr::OverlayName &name,
                                      const OverlaySources &sources) {
    // Without a size from the bitmap check there is nothing to build from, so the answer is
    // "cannot compare", which judge_contents keeps apart from "no difference".
    if (!sources.bitmap.size) {
        return std::nullopt;
    }
    const Picture built = build_now(name, sources);
    if (!built) {
        return std::nullopt;
    }
    // The matrix width counts bytes, and UYVY takes two per pixel: 1440 bytes are 720 pixels.
    const uint32_t width = built->width / 2;
    if (width != file.width() || built->height != file.height()) {
        return "its header says " + size_text(file.width(), file.height()) +
               " pixels, but the library builds " + size_text(width, built->height) +
               " for this name";
    }
    const std::vector<uint8_t> payload = read_payload(file);
    // The sizes are known to agree here, so one memcmp from the first row covers the whole
    // picture. This relies on the rows lying one after another in memory without gaps, as they do
    // in the file.
    if (std::memcmp(payload.data(), built->row_table[0], payload.size()) != 0) {
        return std::string("its pixels differ from the overlay the library builds now");
    }
    return std::string();
}

// "older than DIR/bmp" when the file was written before a source changed; else "".
std::string staleness(const FileStatus &overlay, const OverlaySources &sources) {
    // A missing source is passed over, as there is no file whose time could be compared. The
    // bitmap is tested before the key file, so when both are newer only the bitmap is named.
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
    // The header must be judged before the length, because expected_length() is worked out from
    // the width and height in that header.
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

// Every error in this file is made here, so the remark about requests and the final true go with
// each of them.
Finding served_broken(const std::string &path, const std::string &fault) {
    return {Severity::error, path, fault + "; requests serve it as it is", true};
}

Finding judge_contents(const OverlayFile &file, const FileStatus &status,
                       const tsr::OverlayName &name, const OverlaySources &sources) {
    const std::string stale = staleness(status, sources);
    const auto differs = difference(file, name, sources);
    const std::string size = size_text(file.width(), file.height()) + " pixels";
    // `differs` has three states: a text is a proven difference, an empty text is a proven match,
    // and no value means that no comparison was possible. Testing only whether it has a value
    // would report matching files as broken.
    if (differs && !differs->empty()) {
        return served_broken(file.path, (stale.empty() ? "" : stale + ", and ") + *differs);
    }
    if (differs) {
        // Equal pixels outweigh an old date: a source that was touched or saved again without a
        // change that shows gives a note, not an error.
        return stale.empty()
                   ? Finding{Severity::ok, file.path, size + ", as the library builds it now"}
                   : Finding{Severity::note, file.path,
                             size + ", " + stale + " but as the library builds it now"};
    }
    // Reached only when no comparison was possible, so the date is the sole evidence left and is
    // enough for an error.
    if (!stale.empty()) {
        return served_broken(file.path, stale + ": built from an earlier version");
    }
    return {Severity::ok, file.path,
            size + "; not compared with the bitmap, which the library refuses"};
}

} // namespace

OverlaySources read_sources(const std::string &directory) {
    const std::string bitmap = bitmap_path(directory);
    const std::string key = key_path(directory);
    const FileStatus bitmap_status = file_status(bitmap);
    const FileStatus key_status = file_status(key);
    // The values follow the member order of OverlaySources. Each status is queried once and serves
    // both the check of its file and the later comparison of times.
    return {bitmap, check_bitmap(bitmap, bitmap_status), bitmap_status,
            key,    check_key_file(key, key_status),     key_status};
}

std::optional<Finding> check_overlay_file(const std::string &path, const tsr::OverlayName &name,
                                          const OverlaySources &sources) {
    const FileStatus status = file_status(path);
    if (status.kind == FileStatus::missing || status.kind == FileStatus::unknown) {
        return std::nullopt; // the request's status query fails too, and it builds the file
    }
    if (status.kind != FileStatus::regular) {
        return served_broken(path, status.fault);
    }
    if (status.length == 0) {
        return served_broken(path, "empty (0 bytes)");
    }
    // open_overlay throws for a file this short; testing the length first turns that case into a
    // finding. A file that shrinks or vanishes after the status query still ends in an exception.
    if (status.length < kOverlayHeaderBytes) {
        return served_broken(path, std::to_string(status.length) + " bytes, shorter than the " +
                                       std::to_string(kOverlayHeaderBytes) + "-byte header");
    }
    const OverlayFile file = open_overlay(path);
    if (const std::string fault = form_fault(file); !fault.empty()) {
        return served_broken(path, fault);
    }
    return judge_contents(file, status, name, sources);
}

} // namespace tessorin_tool
