// The names under which a save's new file stands until it replaces its file: the library's
// saves and the authoring tool's make them, the library's cleaner and the tool's check
// recognise them. Besides the names made here, overlay folders may hold the names of two
// other forms, which other releases of the library make (CHANGELOG.md says which): the slot
// form ".<name>.<one digit from 0 to 7>.tmp" and the letter form ".<name>.<8 letters a-z or
// digits>.tmp".
#ifndef TESSORIN_FOLDER_TEMP_NAME_H
#define TESSORIN_FOLDER_TEMP_NAME_H

#include <climits>
#include <cstddef>

namespace tsr {

// Temporary names for `name`: ".<name>.<random>.tmp", <random> being kTempRandomChars
// lower-case hexadecimal digits from the kernel's random source (getrandom without waiting
// for entropy, else /dev/urandom), so that nobody can tell a name before its writer takes
// it; where neither answers, from the clocks, the thread and `attempt` (the caller's count
// of tries), which others may guess: creation is exclusive, so a guess costs a retry, never
// safety. Never blocks. <name> is cut to its first kTempNameKeeps bytes so that the whole
// fits NAME_MAX.
constexpr std::size_t kTempRandomChars = 12;
constexpr std::size_t kTempNameBytes = NAME_MAX + 1;
constexpr std::size_t kTempNameKeeps = NAME_MAX - 6 - kTempRandomChars; // the dots and "tmp"
void temp_name(const char *name, unsigned attempt, char (&temp)[kTempNameBytes]) noexcept;

// For a temporary name `entry` of `length` bytes that a save may still own, the length of its
// <name> part, which starts at entry + 1: the whole name when shorter than kTempNameKeeps,
// else its beginning. Such names are those that temp_name gives for a name that is not
// empty, and those of the slot form; the cleaner removes both. 0 for any other entry.
std::size_t temp_name_stem(const char *entry, std::size_t length) noexcept;

// The same for the names of the letter form, which no save of this library owns or removes;
// 0 for any other entry.
std::size_t old_temp_name_stem(const char *entry, std::size_t length) noexcept;

} // namespace tsr

#endif
