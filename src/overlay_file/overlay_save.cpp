#include "tessorin.h"

#include "image/checked_size.h"
#include "overlay_file/overlay_contents.h"
#include "overlay_file/overlay_header.h"
#include "overlay_file/replace_file.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace {

constexpr int kFileError = 2;

// Writes through whatever stands under the name (a symbolic link, a device, a FIFO):
// renaming over such a node would replace the node itself.
bool write_in_place(const char *path, const tsr::OverlayContents &contents) noexcept {
    std::FILE *file = std::fopen(path, "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = tsr::overlay_write_contents(file, contents);
    // Buffered bytes may only fail to reach the file when it is closed.
    return std::fclose(file) == 0 && written;
}

} // namespace

extern "C" int overlay_save(const matrix *m, const char *path) noexcept {
    uint8_t header[tsr::kOverlayHeaderBytes];
    tsr::overlay_build_header(*m, header);
    std::size_t payload_bytes = 0;
    if (!tsr::checked_multiply(m->width, m->height, &payload_bytes)) {
        return kFileError;
    }
    const tsr::OverlayContents contents{header, sizeof header, m->row_table[0], payload_bytes};

    // A file cut short must never stand under the name, since the name alone marks a
    // finished overlay: a regular file, or none, is replaced whole.
    struct stat existing {};
    bool written = false;
    if (lstat(path, &existing) != 0) {
        written = errno == ENOENT ? tsr::replace_file(path, false, 0, contents)
                                  : write_in_place(path, contents);
    } else if (S_ISREG(existing.st_mode)) {
        written = tsr::replace_file(path, true, existing.st_mode, contents);
    } else {
        written = write_in_place(path, contents);
    }
    return written ? 0 : kFileError;
}
