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

enum class Leftover {
    none,
    save,         // ".<overlay name>.<slot>.tmp", a temporary name the library gives
    earlier_save, // ".<overlay name>.<8 letters a-z or digits>.tmp", as earlier versions
                  // named them; the library no longer removes these
};

// Whether `name` is the temporary file of a save of an overlay file that did not finish.
Leftover leftover_kind(std::string_view name);

} // namespace tessorin_tool

#endif
