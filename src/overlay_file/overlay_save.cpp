#include "overlay_file/overlay_store.h"

#include "overlay_file/writer_parts.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tsr {

namespace {

constexpr OverlayStoreOutcome kSaved{0, 0};
constexpr OverlayStoreOutcome kFailed{2, 0};
// Looks at the name again when a concurrent save made or replaced the file meanwhile.
constexpr unsigned kResolveTries = 8;

// Opens the folder part of `path` (before its last '/') as a handle that needs no permission
// on the folder itself (O_PATH): a folder that may be written and searched but not read
// serves too. Files are named relative to it, so that a temporary name needs to fit only as
// one path component, wherever the target's full path fits. `name` receives the last part.
Descriptor open_folder(const char *path, const char **name) noexcept {
    const char *slash = std::strrchr(path, '/');
    *name = slash == nullptr ? path : slash + 1;
    char folder[PATH_MAX] = ".";
    if (slash != nullptr) {
        const std::size_t length = slash == path ? 1 : static_cast<std::size_t>(slash - path);
        if (length >= sizeof folder) {
            return Descriptor();
        }
        std::memcpy(folder, path, length);
        folder[length] = '\0';
    }
    return Descriptor(
        retry_interrupted([&] { return open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC); }));
}

// Opens the folder in which the regular file `node` (an O_PATH handle) stands under its own
// name: that of `path` when `path` is no link, else the one where the kernel found it by
// following links, as /proc tells. `resolved` holds that path, `name` the file's name. An
// invalid handle when the link's target is not `node` any more, as after a concurrent save.
Descriptor open_place(const char *path, int node, char (&resolved)[PATH_MAX],
                      const char **name) noexcept {
    struct stat named {};
    if (lstat(path, &named) == 0 && !S_ISLNK(named.st_mode)) {
        return open_folder(path, name);
    }
    char proc_path[kProcFdPathBytes];
    proc_fd_path(node, proc_path);
    const ssize_t length = readlink(proc_path, resolved, sizeof resolved - 1);
    if (length <= 0) {
        return Descriptor();
    }
    resolved[length] = '\0';
    Descriptor folder = open_folder(resolved, name);
    return folder >= 0 && names_file(folder, *name, node) ? std::move(folder) : Descriptor();
}

// A partial file must not stand under `path`, which alone marks a finished overlay.
OverlayStoreOutcome write_node(const char *path, const struct stat &node,
                               const OverlayContents &contents, WriteSignals &signals) noexcept {
    const InPlace written = write_in_place(path, node, contents, signals);
    if (written == InPlace::partial) {
        return {kFailed.result, unlink(path) == 0 || errno == ENOENT ? 0 : errno};
    }
    return written == InPlace::written ? kSaved : kFailed;
}

// Nothing under `path`: a new file in its folder.
OverlayStoreOutcome write_new(const char *path, const OverlayContents &contents,
                              WriteSignals &signals) noexcept {
    const char *name = nullptr;
    const Descriptor folder = open_folder(path, &name);
    return folder >= 0 && *name != '\0' &&
                   replace_atomically(folder, name, nullptr, contents, signals) == Replaced::yes
               ? kSaved
               : kFailed;
}

// The name is resolved by the kernel, as any open of the caller's would resolve it, so that
// its rules for links in shared folders apply. Nothing under the name gives a new file; a
// link whose target is missing is refused, since creating the target could put a file
// anywhere the link points. A regular file, directly or as a link's target, is replaced whole
// where it stands, or written in place where its folder refuses a new file or the rename
// (mode 0500, sticky and another user's). Anything else (a device, a FIFO) cannot be replaced
// without replacing the node itself, so it is written in place. No outcome when a concurrent
// save made or replaced the file meanwhile: the name is to be looked at again.
std::optional<OverlayStoreOutcome> write_found(const char *path, const OverlayContents &contents,
                                               WriteSignals &signals) noexcept {
    const Descriptor node(retry_interrupted([&] { return open(path, O_PATH | O_CLOEXEC); }));
    struct stat status {};
    if (node < 0) {
        const bool named = errno == ENOENT && lstat(path, &status) == 0;
        if (named && !S_ISLNK(status.st_mode)) {
            return std::nullopt;
        }
        return named || errno != ENOENT ? kFailed : write_new(path, contents, signals);
    }
    if (fstat(node, &status) != 0) {
        return kFailed;
    }
    if (!S_ISREG(status.st_mode)) {
        return write_node(path, status, contents, signals);
    }
    char resolved[PATH_MAX];
    const char *name = nullptr;
    const Descriptor folder = open_place(path, node, resolved, &name);
    if (folder < 0) {
        return std::nullopt;
    }
    const Replaced replaced = replace_atomically(folder, name, &status.st_mode, contents, signals);
    if (replaced == Replaced::refused) {
        return write_node(path, status, contents, signals);
    }
    return replaced == Replaced::yes ? kSaved : kFailed;
}

OverlayStoreOutcome write_path(const char *path, const OverlayContents &contents,
                               WriteSignals &signals) noexcept {
    for (unsigned tries = 0; tries < kResolveTries; ++tries) {
        if (const std::optional<OverlayStoreOutcome> outcome =
                write_found(path, contents, signals)) {
            return *outcome;
        }
    }
    return kFailed;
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
    WriteSignals signals;
    return write_path(path, {header, sizeof header, m.row_table[0], payload_bytes}, signals);
}

} // namespace tsr

extern "C" int overlay_save(const matrix *m, const char *path) noexcept {
    return tsr::overlay_store(*m, path).result;
}
