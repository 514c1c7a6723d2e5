#include "overlay_file/overlay_store.h"

#include "common/checked_size.h"
#include "overlay_file/overlay_contents.h"
#include "overlay_file/overlay_header.h"
#include "overlay_file/replace_file.h"
#include "overlay_file/write_in_place.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace tsr {

namespace {

constexpr int kFileError = 2;

// The final target of the symbolic link `link` gets the contents, whole or not at all, and
// the link stays. A link whose target is missing is refused: creating the target could put
// a file anywhere the link points, outside the folder too.
bool write_link_target(const char *link, const OverlayContents &contents) noexcept {
    char target[PATH_MAX];
    struct stat status {};
    if (realpath(link, target) == nullptr || lstat(target, &status) != 0 ||
        S_ISLNK(status.st_mode)) {
        return false;
    }
    if (S_ISREG(status.st_mode)) {
        return replace_file(target, &status.st_mode, contents);
    }
    bool regular = false;
    return write_in_place(target, contents, &regular);
}

// A file cut short must never stand under the name, since the name alone marks a finished
// overlay: a regular file, or none, is replaced whole, and so is a link's regular target.
// Anything else under the name (a device, a FIFO) cannot be replaced without replacing the
// node itself, so it is written in place.
OverlayStoreOutcome write_contents(const char *path, const OverlayContents &contents) noexcept {
    struct stat existing {};
    bool written = false;
    bool regular = false;
    if (lstat(path, &existing) != 0) {
        written = errno == ENOENT && replace_file(path, nullptr, contents);
    } else if (S_ISREG(existing.st_mode)) {
        written = replace_file(path, &existing.st_mode, contents);
    } else if (S_ISLNK(existing.st_mode)) {
        written = write_link_target(path, contents);
    } else {
        written = write_in_place(path, contents, &regular);
    }
    return written ? OverlayStoreOutcome{0, false} : OverlayStoreOutcome{kFileError, regular};
}

} // namespace

OverlayStoreOutcome overlay_store(const matrix &m, const char *path) noexcept {
    std::size_t payload_bytes = 0;
    if (!overlay_header_describes(m) || !checked_multiply(m.width, m.height, &payload_bytes)) {
        return {kFileError, false};
    }
    uint8_t header[kOverlayHeaderBytes];
    overlay_build_header(m, header);
    return write_contents(path, {header, sizeof header, m.row_table[0], payload_bytes});
}

} // namespace tsr

extern "C" int overlay_save(const matrix *m, const char *path) noexcept {
    return tsr::overlay_store(*m, path).result;
}
