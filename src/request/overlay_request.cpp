#include "tessorin.h"

#include "folder/name_state.h"
#include "folder/overlay_folder.h"
#include "mardel.h"
#include "overlay_file/overlay_store.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>

namespace {

// Logs the message of a failed request's result; returns the result.
int failed(int result) noexcept {
    syslog(LOG_ERR, "%s", tsr::result_log_message(result));
    return result;
}

// strerror_r comes in a GNU form that returns the text and a POSIX form that fills the
// buffer; both are handled so the library builds against either.
[[maybe_unused]] const char *error_text(int result, const char *buffer) noexcept {
    return result == 0 ? buffer : "Unknown error";
}
[[maybe_unused]] const char *error_text(const char *text, const char *) noexcept {
    return text;
}

// Builds the overlay file `name` from the directory's bitmap, where the request found
// `seen`; returns 0, -5 or -6.
int build_overlay(const char *name, const tsr::RequestNames &names, const tsr::NameState &seen,
                  tsr::ScaleSteps steps) noexcept {
    const tsr::ColourKey key = tsr::read_key_file(names.key).key;
    matrix *picture = nullptr; // a failed scale leaves it null
    if (overlay_scale(&picture, names.bitmap, key.r, key.g, key.b, steps.y, steps.x) != 0) {
        return failed(-5);
    }
    // The save removes a partial file of its own; what else stands under the name now is
    // what stood there before or another caller's work.
    const tsr::OverlayStoreOutcome saved = tsr::overlay_publish(*picture, name, seen);
    matrix_free(picture);
    if (saved.result == 0) {
        return 0;
    }
    failed(-6);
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
        return failed(-1);
    }
    if (!S_ISDIR(status.st_mode)) {
        return 0;
    }
    // stat refuses paths of PATH_MAX (4096) bytes or more.
    const std::size_t length = std::strlen(path);

    int max_width = 0;
    int max_height = 0;
    get_max_resolution(&max_width, &max_height, display);
    // Without a maximum there is nothing to rescale the point by or to scale from.
    if (max_width == 0 || max_height == 0) {
        return failed(-5);
    }
    *pos_y = tsr::rescale_coordinate(*pos_y, target_height, max_height);
    *pos_x = tsr::rescale_coordinate(*pos_x, target_width, max_width);

    const tsr::OverlayName name{target_width, target_height, max_width, max_height};
    tsr::RequestNames names;
    if (const int unnamed = tsr::form_request_names(path, length, name, &names); unnamed != 0) {
        return failed(unnamed);
    }
    // Anything under the overlay name but an unfinished save is the answer: the directory
    // is the cache.
    const tsr::NameState seen = tsr::examine_name(AT_FDCWD, path);
    if (seen.holds == tsr::NameHolds::answer) {
        return 0;
    }
    return build_overlay(path, names, seen, tsr::scale_steps(name));
}
