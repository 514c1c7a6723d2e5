// How import turns a picture's alpha into the two states an overlay pixel has, opaque or
// transparent: a cut at an alpha threshold, or partial alpha flattened over a background
// colour, or alpha ignored. The pixels of alpha 1 to 254 (a soft shadow, antialiased
// edges) are the ones that lose something, so they are counted.
#ifndef TESSORIN_TOOL_ALPHA_RULE_H
#define TESSORIN_TOOL_ALPHA_RULE_H

#include "tessorin_tool/picture/rgba_image.h"
#include "tessorin_tool/text/command_line.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tessorin_tool {

constexpr uint32_t kDefaultThreshold = 128; // alpha below half counts as transparent

struct AlphaRule {
    // Pixels of alpha below this are transparent: the threshold when cutting, 1 when
    // flattening, 0 when alpha is ignored (nothing transparent).
    uint32_t transparent_below = kDefaultThreshold;
    // Set: every pixel that stays is composited over this colour, and so made opaque.
    std::optional<Rgb> background;
};

struct AlphaCounts {
    uint64_t partial = 0;             // pixels of alpha 1 to 254 in the source
    uint64_t partial_transparent = 0; // of those, the ones made transparent
    uint64_t clear = 0;               // pixels of alpha 0 in the source
    uint64_t transparent = 0;         // pixels made transparent, of any alpha
};

struct ResolvedPicture {
    RgbaImage picture; // every alpha 0 (transparent) or 255 (opaque)
    AlphaCounts counts;
};

// The source under the rule.
ResolvedPicture resolve_alpha(const RgbaImage &source, const AlphaRule &rule);

// What happened to the partly transparent pixels, as import says it: one line; nothing for
// a picture without any, where no rule had anything to decide.
std::string describe_alpha(const AlphaRule &rule, const AlphaCounts &counts);

} // namespace tessorin_tool

#endif
