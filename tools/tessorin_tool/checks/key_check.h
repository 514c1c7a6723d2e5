// The colour key that an overlay folder's "pal" gives, read exactly as the library reads
// it, or why it gives none. The library says nothing when "pal" is malformed: the overlay
// then simply comes out without transparent pixels.
#ifndef TESSORIN_TOOL_KEY_CHECK_H
#define TESSORIN_TOOL_KEY_CHECK_H

#include "tessorin_tool/checks/finding.h"
#include "tessorin_tool/folder/file_status.h"
#include "tessorin_tool/folder/opened_folder.h"
#include "tessorin_tool/text/command_line.h"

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
