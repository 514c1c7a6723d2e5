// The names in an overlay folder: the bitmap "bmp", the colour-key file "pal", the overlay
// files the library names after the target and the maximum resolution, and the temporary
// files that its interrupted saves leave behind.
#ifndef TESSORIN_TOOL_OVERLAY_FOLDER_H
#define TESSORIN_TOOL_OVERLAY_FOLDER_H

#include "command_line.h"

#include <optional>
#include <string_view>

namespace tessorin_tool {

struct OverlayName {
    Size target;
    Size max;
};

// "TWxTH_MWxMH", four decimal numbers written as the library writes them (no sign, no
// leading zero); anything else is not a name a request looks for.
std::optional<OverlayName> parse_overlay_name(std::string_view name);

// ".<overlay name>.<8 letters a-z or digits>.tmp": a save of that overlay file that did
// not finish.
bool is_leftover_temporary(std::string_view name);

} // namespace tessorin_tool

#endif
