// Whether the library accepts an overlay folder's bitmap, and if not, the exact reason:
// the library's own reader judges the file, and its first refusal is the answer.
#ifndef TESSORIN_TOOL_BITMAP_CHECK_H
#define TESSORIN_TOOL_BITMAP_CHECK_H

#include "tessorin_tool/checks/finding.h"
#include "tessorin_tool/folder/file_status.h"
#include "tessorin_tool/folder/opened_folder.h"
#include "tessorin_tool/text/command_line.h"

#include <optional>
#include <string>

namespace tessorin_tool {

struct BitmapCheck {
    Finding finding;
    std::optional<Size> size; // set when the bitmap is accepted
};

// Judges the folder's bitmap, whose status is `status`, as the device's 32-bit build of the
// library loads it; a refusal says that requests give -5 for it unless `read` is false
// (requests stop before they read it).
BitmapCheck check_bitmap(const Folder &folder, const FileStatus &status, bool read = true);

} // namespace tessorin_tool

#endif
