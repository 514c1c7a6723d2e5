// The names under which a save's new file stands until it replaces the overlay file: the
// writer makes them, its cleaner looks for them, and the authoring tool recognises them.
#ifndef TESSORIN_OVERLAY_FILE_TEMP_NAME_H
#define TESSORIN_OVERLAY_FILE_TEMP_NAME_H

#include <climits>
#include <cstddef>

namespace tsr {

// Temporary names for `name`: ".<name>.<slot>.tmp", slot 0 to kTempSlots - 1, with <name>
// cut to its first kTempNameKeeps bytes so that the whole fits NAME_MAX. A fixed set, so
// that the cleaner finds them by name in a folder that it may search but not list.
constexpr unsigned kTempSlots = 8;
constexpr std::size_t kTempNameBytes = NAME_MAX + 1;
constexpr std::size_t kTempNameKeeps = NAME_MAX - 7; // the dots, the slot and "tmp"
void temp_name(const char *name, unsigned slot, char (&temp)[kTempNameBytes]) noexcept;

// For a temporary name `entry` of `length` bytes, as temp_name gives one for a name that is
// not empty, the length of its <name> part, which starts at entry + 1: the whole name when
// shorter than kTempNameKeeps, else its beginning. 0 for any other entry.
std::size_t temp_name_stem(const char *entry, std::size_t length) noexcept;

} // namespace tsr

#endif
