#include "tessorin_tool/picture/colour_key.h"

#include "folder/overlay_folder.h"

#include <algorithm>
#include <cstdlib>

namespace tessorin_tool {

namespace {

constexpr uint32_t kColours = 1u << 24;

uint32_t index_of(Rgb c) {
    return uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b;
}

Rgb colour_at(uint32_t index) {
    return {static_cast<uint8_t>(index >> 16), static_cast<uint8_t>(index >> 8),
            static_cast<uint8_t>(index)};
}

// The BT.601 chroma weights times 10^6, which are exact: comparisons of chroma between
// colours are then exact too, and ties are real ties.
int64_t squared_chroma(Rgb c) {
    const int64_t cb = -168736 * int64_t{c.r} - 331264 * int64_t{c.g} + 500000 * int64_t{c.b};
    const int64_t cr = 500000 * int64_t{c.r} - 418688 * int64_t{c.g} - 81312 * int64_t{c.b};
    return cb * cb + cr * cr;
}

std::optional<KeyChoice> farthest_unused_grey(const ColourSet &used) {
    std::optional<KeyChoice> best;
    int best_distance = 0;
    for (int v = 0; v < 256; ++v) {
        const auto grey = static_cast<uint8_t>(v);
        if (const int distance = used.grey_distance(grey); distance > best_distance) {
            best = KeyChoice{{grey, grey, grey}, true};
            best_distance = distance;
        }
    }
    return best;
}

std::optional<KeyChoice> least_chroma_unused(const ColourSet &used) {
    std::optional<KeyChoice> best;
    int64_t best_chroma = 0;
    for (uint32_t index = 0; index < kColours; ++index) {
        const Rgb colour = colour_at(index);
        if (used.contains(colour)) {
            continue;
        }
        if (const int64_t chroma = squared_chroma(colour); !best || chroma < best_chroma) {
            best = KeyChoice{colour, false};
            best_chroma = chroma;
        }
    }
    return best;
}

} // namespace

ColourSet::ColourSet() : colours_(kColours), spans_(256 * 256) {}

void ColourSet::add(Rgb c) {
    colours_[index_of(c)] = true;
    const int lowest = std::min({c.r, c.g, c.b});
    const int highest = std::max({c.r, c.g, c.b});
    spans_[static_cast<std::size_t>(lowest * 256 + highest)] = true;
}

bool ColourSet::contains(Rgb c) const {
    return colours_[index_of(c)];
}

// For a colour whose channels run from lowest to highest, the largest channel difference
// to the grey v is max(highest - v, v - lowest), so only those two channels matter.
int ColourSet::grey_distance(uint8_t v) const {
    int nearest = 256;
    for (int lowest = 0; lowest < 256; ++lowest) {
        for (int highest = lowest; highest < 256; ++highest) {
            if (spans_[static_cast<std::size_t>(lowest * 256 + highest)]) {
                nearest = std::min(nearest, std::max(highest - v, v - lowest));
            }
        }
    }
    return nearest;
}

std::optional<KeyChoice> choose_key(const ColourSet &used) {
    if (auto grey = farthest_unused_grey(used)) {
        return grey;
    }
    return least_chroma_unused(used);
}

// Above a length of (Cb, Cr) of 8 a grey neighbour of a keyed pixel moves by more than
// about 7 levels in some channel. Squared, in squared_chroma's units of 10^-6.
constexpr int64_t kStrongSquaredChroma = int64_t{8'000'000} * 8'000'000;

bool has_strong_chroma(Rgb key) {
    return squared_chroma(key) > kStrongSquaredChroma;
}

std::string key_text(Rgb colour) {
    char text[tsr::kKeyTextBytes];
    tsr::key_file_text(text, colour.r, colour.g, colour.b);
    return text;
}

std::string hex_colour(Rgb colour) {
    const std::string text = key_text(colour);
    return text.substr(0, text.size() - 1);
}

} // namespace tessorin_tool
