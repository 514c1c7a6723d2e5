// The overlay folder's rules, for names held as string views.
#ifndef TESSORIN_TOOL_ENTRY_NAMES_H
#define TESSORIN_TOOL_ENTRY_NAMES_H

#include "folder/overlay_folder.h"

#include <optional>
#include <string>
#include <string_view>

namespace tessorin_tool {

using tsr::Leftover;

// The resolutions that `name` stands for when it is an overlay file's name.
// Overlays have sides rounded up to multiples of 4: a side that is not above `limit`, or
// above it only by that rounding.
inline bool within_rounding(uint32_t side, uint32_t limit) {
    return side <= limit || side == (limit + 3) / 4 * 4;
}

inline std::optional<tsr::OverlayName> parse_overlay_name(std::string_view name) {
    tsr::OverlayName parsed{};
    return tsr::parse_overlay_name(name.data(), name.size(), &parsed) ? std::optional(parsed)
                                                                      : std::nullopt;
}

inline Leftover leftover_kind(std::string_view name) {
    return tsr::leftover_kind(name.data(), name.size());
}

} // namespace tessorin_tool

#endif
