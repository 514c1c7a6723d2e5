/*
 * Turns a picture with any alpha into one whose pixels are either transparent or fully opaque, and
 * counts what was decided on the way. resolve_alpha applies the rule's cut first and blends over
 * the background, if there is one, only what stays visible. describe_alpha then puts the counts
 * into words and needs the same rule that produced them.
 */
#include "tessorin_tool/picture/alpha_rule.h"

#include "tessorin_tool/picture/colour_key.h"
#include "tessorin_tool/text/messages.h"

namespace tessorin_tool {

namespace {

constexpr uint32_t kOpaque = 255;

// The channel `c` of alpha `a` over the background channel `b`, straight (not
// premultiplied) alpha as PNG stores it, rounded to the nearest integer: the sum is at
// most 255 x 255, and with 255 odd no quotient lies halfway between two integers.
uint8_t over(uint8_t c, uint8_t b, uint32_t a) {
    // Adding 127 before the division rounds to nearest: 200 over 101 at alpha 128 gives 38427 /
    // 255, about 150.7, so 151, where plain division would give 150. Alpha 0 yields exactly `b`
    // and alpha 255 exactly `c`.
    return static_cast<uint8_t>((c * a + b * (kOpaque - a) + kOpaque / 2) / kOpaque);
}

Rgba opaque_pixel(const Rgba &pixel, const std::optional<Rgb> &background) {
    if (!background) {
        return {pixel.r, pixel.g, pixel.b, kOpaque};
    }
    return {over(pixel.r, background->r, pixel.a), over(pixel.g, background->g, pixel.a),
            over(pixel.b, background->b, pixel.a), kOpaque};
}

} // namespace

ResolvedPicture resolve_alpha(const RgbaImage &source, const AlphaRule &rule) {
    ResolvedPicture resolved{RgbaImage(source.width(), source.height()), {}};
    AlphaCounts &counts = resolved.counts;
    for (uint32_t row = 0; row < source.height(); ++row) {
        for (uint32_t column = 0; column < source.width(); ++column) {
            const Rgba &in = source.at(row, column);
            const bool partial = in.a != 0 && in.a != kOpaque;
            // The cut itself stays visible: with 128, alpha 127 becomes transparent and 128 does
            // not. A cut of 0 makes nothing transparent, not even alpha 0.
            const bool transparent = in.a < rule.transparent_below;
            counts.partial += partial ? 1u : 0u;
            // Counted only within `partial`, so describe_alpha can subtract it from that count
            // without going below zero.
            counts.partial_transparent += partial && transparent ? 1u : 0u;
            counts.clear += in.a == 0 ? 1u : 0u;
            counts.transparent += transparent ? 1u : 0u;
            // A transparent pixel loses its source colour here, so later steps cannot recover it
            // from the result.
            resolved.picture.at(row, column) =
                transparent ? Rgba{} : opaque_pixel(in, rule.background);
        }
    }
    return resolved;
}

std::string describe_alpha(const AlphaRule &rule, const AlphaCounts &counts) {
    const std::string met = "partly transparent: ";
    if (counts.partial == 0) {
        return "";
    }
    const std::string partial = met + counted(counts.partial, "pixel") + " of alpha 1 to 254";
    if (rule.background) {
        const std::string colour = hex_colour(*rule.background);
        // Pixels of alpha 0 are mentioned only when the cut is 0, since under a higher cut they
        // become transparent and do not take the background colour.
        return partial + ", flattened over " + colour + " and so opaque" +
               (rule.transparent_below == 0 && counts.clear != 0
                    ? "; the " + counted(counts.clear, "pixel") + " of alpha 0 " +
                          (counts.clear == 1 ? "takes " : "take ") + colour + " (--opaque)"
                    : "");
    }
    if (rule.transparent_below == 0) {
        return partial + ", opaque in their own colour (--opaque ignores alpha)";
    }
    return partial + ": " + std::to_string(counts.partial_transparent) + " below alpha " +
           std::to_string(rule.transparent_below) + " made transparent, " +
           std::to_string(counts.partial - counts.partial_transparent) +
           " opaque in their own colour (--threshold A moves the cut; --flatten RRGGBB "
           "blends them over a colour instead)";
}

} // namespace tessorin_tool
