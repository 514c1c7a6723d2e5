#include "overlay_file/overlay_store.h"

#include "overlay_file/writer_parts.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace tsr {

namespace {

constexpr OverlayStoreOutcome kSaved{0, 0};
constexpr OverlayStoreOutcome kFailed{2, 0};

// A partial file must not stand under `name`, which alone marks a finished overlay.
OverlayStoreOutcome write_node(const char *node, const char *name,
                               const OverlayContents &contents) noexcept {
    const InPlace written = write_in_place(node, contents);
    if (written == InPlace::partial) {
        return {kFailed.result, unlink(name) == 0 || errno == ENOENT ? 0 : errno};
    }
    return written == InPlace::written ? kSaved : kFailed;
}

// A regular file, or none, is replaced whole. A regular file whose folder refuses a new
// file or the rename (mode 0500, sticky and another user's) is written in place instead.
OverlayStoreOutcome write_regular(const char *file, const char *name, const mode_t *kept_mode,
                                  const OverlayContents &contents) noexcept {
    const Replaced replaced = replace_atomically(file, kept_mode, contents);
    if (replaced == Replaced::refused && kept_mode != nullptr) {
        return write_node(file, name, contents);
    }
    return replaced == Replaced::yes ? kSaved : kFailed;
}

// A symbolic link stays: its final target gets the contents. A link whose target is
// missing is refused, since creating the target could put a file anywhere the link points,
// outside the folder too. Anything but a regular file or nothing (a device, a FIFO) cannot
// be replaced without replacing the node itself, so it is written in place.
OverlayStoreOutcome write_path(const char *path, const OverlayContents &contents) noexcept {
    struct stat status {};
    if (lstat(path, &status) != 0) {
        return errno == ENOENT ? write_regular(path, path, nullptr, contents) : kFailed;
    }
    char target[PATH_MAX];
    const char *file = path;
    if (S_ISLNK(status.st_mode)) {
        if (realpath(path, target) == nullptr || lstat(target, &status) != 0 ||
            S_ISLNK(status.st_mode)) {
            return kFailed;
        }
        file = target;
    }
    return S_ISREG(status.st_mode) ? write_regular(file, path, &status.st_mode, contents)
                                   : write_node(file, path, contents);
}

} // namespace

// A width in pixels or a height beyond the header's 16-bit fields is refused: a header with
// only their low bits would describe a different picture.
OverlayStoreOutcome overlay_store(const matrix &m, const char *path) noexcept {
    const uint32_t width = m.width / 2;
    std::size_t payload_bytes = 0;
    if (width > 0xFFFF || m.height > 0xFFFF ||
        __builtin_mul_overflow(m.width, m.height, &payload_bytes) || payload_bytes == 0) {
        return kFailed;
    }
    uint8_t header[kOverlayHeaderBytes];
    build_overlay_header(header, static_cast<uint16_t>(width), static_cast<uint16_t>(m.height));
    return write_path(path, {header, sizeof header, m.row_table[0], payload_bytes});
}

} // namespace tsr

extern "C" int overlay_save(const matrix *m, const char *path) noexcept {
    return tsr::overlay_store(*m, path).result;
}
