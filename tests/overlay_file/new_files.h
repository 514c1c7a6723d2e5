// The two ways a save makes its new file: unnamed (O_TMPFILE) where the file system has such
// files, as the test folder's does, and under a temporary name where it has none, which the
// openat hook brings about by refusing them (tests that use this WRAP openat).
#ifndef TESSORIN_TESTS_OVERLAY_FILE_NEW_FILES_H
#define TESSORIN_TESTS_OVERLAY_FILE_NEW_FILES_H

#include "support/call_failure.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <ostream>
#include <string>
#include <unistd.h>

namespace tessorin_test {

enum class NewFiles { unnamed, named };

constexpr NewFiles kBothWays[] = {NewFiles::unnamed, NewFiles::named};

inline const char *describe(NewFiles way) {
    return way == NewFiles::unnamed ? "unnamed new file" : "named temporary file";
}

inline void PrintTo(NewFiles way, std::ostream *out) {
    *out << describe(way);
}

// Why the kernel or the file system of `folder` makes no unnamed files, or "" where it does.
// O_TMPFILE came with Linux 3.11: an older kernel ignores the flag and refuses to open the
// folder for writing.
inline std::string no_unnamed_files(const std::string &folder) {
    const int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        close(fd);
        return "";
    }
    if (errno == EISDIR) {
        return "needs O_TMPFILE (Linux 3.11)";
    }
    return std::string("needs O_TMPFILE, which the test folder refuses: ") + std::strerror(errno);
}

// For the life of the object, saves make their new files `way`. Forked children inherit it.
class NewFilesMade {
  public:
    explicit NewFilesMade(NewFiles way) {
        if (way == NewFiles::named) {
            none_unnamed_.emplace(Call::tmpfile, EOPNOTSUPP);
        }
    }

  private:
    std::optional<CallFailure> none_unnamed_;
};

} // namespace tessorin_test

#endif
