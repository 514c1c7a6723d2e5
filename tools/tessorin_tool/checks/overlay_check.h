// Whether an overlay file of a folder is what a request should serve. Requests serve
// anything under an overlay name as it is but a save in place that did not finish, so a
// broken, empty or stale file keeps answering until someone removes it.
#ifndef TESSORIN_TOOL_OVERLAY_CHECK_H
#define TESSORIN_TOOL_OVERLAY_CHECK_H

#include "tessorin_tool/checks/bitmap_check.h"
#include "tessorin_tool/checks/finding.h"
#include "tessorin_tool/checks/key_check.h"
#include "tessorin_tool/folder/entry_names.h"
#include "tessorin_tool/folder/file_status.h"
#include "tessorin_tool/folder/opened_folder.h"

#include <optional>
#include <string>

namespace tessorin_tool {

// Where requests on the folder stop for want of room in the library's names, as the
// library's form_request_names says: the name of "pal" (-2), of "bmp" (-3), then the overlay
// file's (-4) when one is asked for. Result 0 when every name fits.
struct Naming {
    int result = 0;
    std::string name; // the name that does not fit
};
Naming naming(const std::string &directory, const tsr::OverlayName *overlay = nullptr);

// "the path of NAME is too long ...: requests give R (meaning)", for a result that is not 0.
std::string naming_fault(const Naming &naming);

// What the overlay files of a folder are built from, and what is known of it.
struct OverlaySources {
    const Folder *folder;
    Naming naming;           // of the folder's own files
    std::string bitmap_path; // as messages name it
    BitmapCheck bitmap;
    FileStatus bitmap_status;
    std::string key_path;
    KeyCheck key;
    FileStatus key_status;
};

OverlaySources read_sources(const Folder &folder);

// The largest overlay that check builds to compare a file with, in pixels: a side of 4096
// on both axes, 32 MiB of UYVY, the largest a device displays with room to spare.
constexpr uint32_t kLargestComparedSide = 4096;
constexpr uint64_t kLargestCompared = uint64_t{kLargestComparedSide} * kLargestComparedSide;

// Judges the entry `entry` of the folder, an overlay file's name `name`; nothing when
// nothing stands under it. Anything but a regular file there (a link to nothing, a loop of
// links, a folder, a FIFO) is an error with its reason, since requests then either serve it
// or fail to save over it.
std::optional<Finding> check_overlay_file(const std::string &entry, const tsr::OverlayName &name,
                                          const OverlaySources &sources);

} // namespace tessorin_tool

#endif
