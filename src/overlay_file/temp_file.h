#ifndef TESSORIN_OVERLAY_FILE_TEMP_FILE_H
#define TESSORIN_OVERLAY_FILE_TEMP_FILE_H

#include <climits>
#include <cstddef>

namespace tsr {

// A temporary file beside the file it will replace, in the folder `folder` (a handle):
// ".<name>.<8 random letters or digits>.tmp", with <name> cut so that the whole fits
// NAME_MAX. Its writer holds an exclusive flock on it from just after its creation until
// it is renamed or removed; the kernel drops that lock when the writer dies, which is how
// a later writer tells a dead writer's leftover from a temporary still being filled.
constexpr std::size_t kTempNameBytes = NAME_MAX + 1;

// Creates a temporary file for `name` under a fresh name, exclusively, with mode 0666 less
// the umask, and locks it. Returns its descriptor (write only) with the name in `temp`, or
// -1 with errno set.
int temp_create_locked(int folder, const char *name, char (&temp)[kTempNameBytes]) noexcept;

// Whether `entry` has the form of a temporary file that a writer of `name` creates.
bool temp_name_matches(const char *entry, const char *name) noexcept;

// Whether `entry` in `folder` still names the file open as `fd`, without following a link.
bool temp_names_file(int folder, const char *entry, int fd) noexcept;

} // namespace tsr

#endif
