#include "tessorin.h"

#include "common/file_io.h"
#include "common/little_endian.h"
#include "mardel.h"
#include "overlay_file/overlay_store.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>

namespace {

constexpr std::size_t kNameBytes = 4096;
constexpr uint32_t kNoKey = 256; // above any byte: matches no sample

struct ColourKey {
    uint32_t r = kNoKey;
    uint32_t g = kNoKey;
    uint32_t b = kNoKey;
};

void log_error(const char *message) noexcept {
    syslog(LOG_ERR, "%s", message);
}

// strerror_r comes in a GNU form that returns the text and a POSIX form that fills the
// buffer; both are handled so the library builds against either.
[[maybe_unused]] const char *error_text(int result, const char *buffer) noexcept {
    return result == 0 ? buffer : "Unknown error";
}
[[maybe_unused]] const char *error_text(const char *text, const char *) noexcept {
    return text;
}

// A file from which fewer than three fields convert sets no key; a missing file, or one that
// is not a regular file, is no error.
ColourKey read_colour_key(const char *name) noexcept {
    ColourKey key;
    uint64_t size = 0;
    tsr::Descriptor fd = tsr::open_regular_file(name, &size);
    std::FILE *file = fd < 0 ? nullptr : fdopen(fd, "r");
    if (file == nullptr) {
        return key;
    }
    fd.release();
    ColourKey read;
    if (std::fscanf(file, "%02x%02x%02x", &read.r, &read.g, &read.b) == 3) {
        key = read;
    }
    std::fclose(file);
    return key;
}

// Whether snprintf's result `length` says that the whole name fits its buffer of `size`
// bytes: a name cut short would name another file.
bool formed(int length, std::size_t size) noexcept {
    return length >= 0 && static_cast<std::size_t>(length) < size;
}

// Whether what stands under the overlay name is the answer: a link that leads to anything,
// anything else but a regular file, and a regular file that starts with an overlay header
// whose picture its length matches (two bytes a pixel). A save that could not finish a file
// in place leaves it without a header, so that it is built again; a file that cannot be read
// is taken as it is, and a link's target is never judged, so that nothing a link leads to
// is built over.
bool serves_as_overlay(const char *name) noexcept {
    struct stat status {};
    if (lstat(name, &status) != 0) {
        return false;
    }
    if (S_ISLNK(status.st_mode)) {
        return stat(name, &status) == 0;
    }
    if (!S_ISREG(status.st_mode)) {
        return true;
    }
    const tsr::Descriptor fd(open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd < 0) {
        return true;
    }
    uint8_t header[10];
    if (fstat(fd, &status) != 0 ||
        tsr::transfer_all(::read, fd, header, sizeof header) != sizeof header ||
        std::memcmp(header, tsr::kOverlayMagic, sizeof tsr::kOverlayMagic) != 0) {
        return false;
    }
    const uint64_t pixels = uint64_t{tsr::le16(header + 6)} * tsr::le16(header + 8);
    return static_cast<uint64_t>(status.st_size) == tsr::kOverlayHeaderBytes + 2 * pixels;
}

// Builds the overlay file `name` from the directory's bitmap; returns 0, -5 or -6.
int build_overlay(const char *name, const char *bitmap_name, ColourKey key, float step_y,
                  float step_x) noexcept {
    matrix *picture = nullptr; // a failed scale leaves it null
    if (overlay_scale(&picture, bitmap_name, key.r, key.g, key.b, step_y, step_x) != 0) {
        log_error("Could not scale the overlay\n");
        return -5;
    }
    // The save removes a partial file of its own; what else stands under the name now is
    // what stood there before or another caller's work.
    const tsr::OverlayStoreOutcome saved = tsr::overlay_store(*picture, name);
    matrix_free(picture);
    if (saved.result == 0) {
        return 0;
    }
    log_error("Could not save the overlay\n");
    if (saved.removal_error != 0) {
        char buffer[256];
        syslog(LOG_ERR, "Could not remove %s: %s\n", name,
               error_text(strerror_r(saved.removal_error, buffer, sizeof buffer), buffer));
    }
    return -6;
}

} // namespace

extern "C" int tessorin(char *path, int32_t display, uint32_t *pos_y, uint32_t *pos_x,
                        uint32_t target_height, uint32_t target_width) noexcept {
    struct stat status {};
    if (stat(path, &status) != 0) {
        log_error("Could not find the overlay\n");
        return -1;
    }
    if (!S_ISDIR(status.st_mode)) {
        return 0;
    }
    // stat refuses paths of PATH_MAX (4096) bytes or more, so the copy keeps its terminator.
    char directory[kNameBytes];
    std::strncpy(directory, path, sizeof directory - 1);
    directory[sizeof directory - 1] = '\0';

    int max_width = 0;
    int max_height = 0;
    get_max_resolution(&max_width, &max_height, display);
    // Without a maximum there is nothing to rescale the point by or to scale from.
    if (max_width == 0 || max_height == 0) {
        log_error("Could not scale the overlay\n");
        return -5;
    }
    *pos_y = *pos_y * target_height / static_cast<uint32_t>(max_height);
    *pos_x = *pos_x * target_width / static_cast<uint32_t>(max_width);

    char key_name[kNameBytes];
    if (!formed(std::snprintf(key_name, sizeof key_name, "%s/pal", path), sizeof key_name)) {
        log_error("Could not give the palette a name\n");
        return -2;
    }
    char bitmap_name[kNameBytes];
    if (!formed(std::snprintf(bitmap_name, sizeof bitmap_name, "%s/bmp", path),
                sizeof bitmap_name)) {
        log_error("Could not find the bitmap\n");
        return -3;
    }
    if (!formed(std::snprintf(path, kNameBytes, "%s/%dx%d_%dx%d", directory,
                              static_cast<int>(target_width), static_cast<int>(target_height),
                              max_width, max_height),
                kNameBytes)) {
        log_error("Could not give the overlay a name\n");
        return -4;
    }
    // A finished overlay under the name is the answer: the directory is the cache.
    if (serves_as_overlay(path)) {
        return 0;
    }
    const ColourKey key = read_colour_key(key_name);
    const float step_y = static_cast<float>(max_height) / static_cast<float>(target_height);
    const float step_x = static_cast<float>(max_width) / static_cast<float>(target_width);
    return build_overlay(path, bitmap_name, key, step_y, step_x);
}
