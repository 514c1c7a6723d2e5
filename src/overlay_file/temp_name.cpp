/*
 * Builds a temporary name from a name and a slot, and measures the name part of such an entry,
 * both by one tail layout.
 */
#include "overlay_file/temp_name.h"

#include <cstring>

namespace tsr {

namespace {

constexpr char kTempSuffix[] = ".tmp";
// The '.' before the slot, the slot's digit and the suffix.
constexpr std::size_t kTailChars = 2 + sizeof kTempSuffix - 1;
static_assert(1 + kTempNameKeeps + kTailChars == NAME_MAX, "a cut name fills NAME_MAX");
static_assert(kTempSlots <= 10, "a slot is one digit");

} // namespace

void temp_name(const char *name, unsigned slot, char (&temp)[kTempNameBytes]) noexcept {
    const std::size_t length = std::strlen(name);
    const std::size_t stem = length > kTempNameKeeps ? kTempNameKeeps : length;
    char *p = temp;
    *p++ = '.';
    std::memcpy(p, name, stem);
    p += stem;
    *p++ = '.';
    *p++ = static_cast<char>('0' + slot);
    // Copies the terminating null too, so the longest name, 255 bytes, exactly fills temp.
    std::memcpy(p, kTempSuffix, sizeof kTempSuffix);
}

std::size_t temp_name_stem(const char *entry, std::size_t length) noexcept {
    // Seven bytes, as in "..3.tmp", would leave an empty name.
    if (length <= 1 + kTailChars || length > NAME_MAX || entry[0] != '.') {
        return 0;
    }
    const char *tail = entry + length - kTailChars;
    // A byte below '0' wraps to a large unsigned value, so one comparison bounds both sides.
    const bool slot = static_cast<unsigned>(tail[1] - '0') < kTempSlots;
    if (tail[0] != '.' || !slot || std::memcmp(tail + 2, kTempSuffix, kTailChars - 2) != 0) {
        return 0;
    }
    return length - 1 - kTailChars;
}

} // namespace tsr
