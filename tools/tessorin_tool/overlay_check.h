// Whether an overlay file of a folder is what a request should serve. Requests serve any
// file under an overlay name as it is, so a broken, empty or stale file keeps answering
// until someone removes it.
#ifndef TESSORIN_TOOL_OVERLAY_CHECK_H
#define TESSORIN_TOOL_OVERLAY_CHECK_H

#include "bitmap_check.h"
#include "file_status.h"
#include "finding.h"
#include "key_file.h"
#include "overlay_folder.h"

#include <optional>
#include <string>

namespace tessorin_tool {

// What the overlay files of a folder are built from, and what is known of it.
struct OverlaySources {
    std::string bitmap_path;
    BitmapCheck bitmap;
    FileStatus bitmap_status;
    std::string key_path;
    KeyCheck key;
    FileStatus key_status;
};

OverlaySources read_sources(const std::string &directory);

// Judges the overlay file `path`, named `name`; nothing when the path's status cannot be
// queried (a symbolic link to nothing, say), since requests then build the file anew.
std::optional<Finding> check_overlay_file(const std::string &path, const tsr::OverlayName &name,
                                          const OverlaySources &sources);

} // namespace tessorin_tool

#endif
