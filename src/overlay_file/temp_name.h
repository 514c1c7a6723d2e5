// The names under which a save's new file stands until it replaces the overlay file: the
// writer makes them, its cleaner looks for them, and the authoring tool recognises them.
#ifndef TESSORIN_OVERLAY_FILE_TEMP_NAME_H
#define TESSORIN_OVERLAY_FILE_TEMP_NAME_H

#include <climits>
#include <cstddef>

namespace tsr {

// Temporary names for `name`: ".<name>.<random>.tmp", <random> being kTempRandomChars
// lower-case hexadecimal digits from the kernel's random source, so that nobody can tell a
// name before its writer takes it. <name> is cut to its first kTempNameKeeps bytes so that
// the whole fits NAME_MAX. False, with no name, when the kernel gives no random bytes.
constexpr std::size_t kTempRandomChars = 12;
constexpr std::size_t kTempNameBytes = NAME_MAX + 1;
constexpr std::size_t kTempNameKeeps = NAME_MAX - 6 - kTempRandomChars; // the dots and "tmp"
bool temp_name(const char *name, char (&temp)[kTempNameBytes]) noexcept;

// For a temporary name `entry` of `length` bytes, as temp_name gives one for a name that is
// not empty, the length of its <name> part, which starts at entry + 1: the whole name when
// shorter than kTempNameKeeps, else its beginning. The names of version 1.1.0, with one
// digit from 0 to 7 for <random>, are recognised too, so that their leftovers still go.
// 0 for any other entry.
std::size_t temp_name_stem(const char *entry, std::size_t length) noexcept;

} // namespace tsr

#endif
