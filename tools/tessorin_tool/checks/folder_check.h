// What requests would do with an overlay folder, and why: the folder itself, its bitmap
// (and its size against the display's maximum resolution), its colour-key file, its
// overlay files and the leftovers of interrupted saves, one finding each.
#ifndef TESSORIN_TOOL_FOLDER_CHECK_H
#define TESSORIN_TOOL_FOLDER_CHECK_H

#include "tessorin_tool/checks/finding.h"
#include "tessorin_tool/folder/opened_folder.h"
#include "tessorin_tool/text/command_line.h"

#include <optional>
#include <string>
#include <vector>

namespace tessorin_tool {

// Throws ToolError, saying what requests give, when `folder` could not be opened.
void refuse_unopened(const Folder &folder);

// Throws ToolError when `folder` could not be opened.
std::vector<Finding> check_folder(const Folder &folder, std::optional<Size> max);

} // namespace tessorin_tool

#endif
