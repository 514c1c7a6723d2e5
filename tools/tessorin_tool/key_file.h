// The colour key that an overlay folder's "pal" gives, read exactly as the library reads
// it, or why it gives none. The library says nothing when "pal" is malformed: the overlay
// then simply comes out without transparent pixels.
#ifndef TESSORIN_TOOL_KEY_FILE_H
#define TESSORIN_TOOL_KEY_FILE_H

#include "command_line.h"
#include "file_status.h"
#include "finding.h"
#include "folder_access.h"

#include "folder/overlay_folder.h"

#include <optional>
#include <string>

namespace tessorin_tool {

struct KeyCheck {
    Finding finding;
    std::optional<Rgb> key;     // the colour that becomes transparent; none when nothing does
    tsr::ColourKey library_key; // what a request hands the scaler
};

// Reads the folder's colour-key file, whose status is `status`.
KeyCheck check_key_file(const Folder &folder, const FileStatus &status);

} // namespace tessorin_tool

#endif
