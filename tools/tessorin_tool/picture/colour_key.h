// Choosing and judging a colour key. A keyed sample still gives the chroma pair it shares
// with its neighbour the key colour's chroma, so a key with strong chroma tints every
// visible pixel beside a transparent one; a key without chroma only halves that pixel's
// own chroma.
#ifndef TESSORIN_TOOL_COLOUR_KEY_H
#define TESSORIN_TOOL_COLOUR_KEY_H

#include "tessorin_tool/text/command_line.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessorin_tool {

// The colours a picture uses, and for each pair (lowest channel, highest channel) whether
// a used colour has it: enough to tell how far a grey lies from the picture.
class ColourSet {
  public:
    ColourSet();
    void add(Rgb colour);
    bool contains(Rgb colour) const;
    // The largest channel difference between the grey (v, v, v) and the nearest colour of
    // the set; 256 for an empty set.
    int grey_distance(uint8_t v) const;

  private:
    std::vector<bool> colours_;
    std::vector<bool> spans_; // 256 x 256, indexed by lowest * 256 + highest
};

struct KeyChoice {
    Rgb key;
    bool grey; // false: every grey is used, and this is the unused colour of least chroma
};

// Among the colours the picture does not use, one of the smallest chroma: the unused grey
// farthest from the picture's colours if there is one. Nothing when every colour is used.
std::optional<KeyChoice> choose_key(const ColourSet &used);

// True when the key's chroma is strong enough to tint its neighbours visibly.
bool has_strong_chroma(Rgb key);

// The colour-key file's text for `colour`, and the key alone ("rrggbb") as messages show it.
std::string key_text(Rgb colour);
std::string hex_colour(Rgb colour);

} // namespace tessorin_tool

#endif
