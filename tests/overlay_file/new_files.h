// The two ways a save makes its new file: unnamed (O_TMPFILE) where the file system has such
// files, as the test folder's does, and under a temporary name where it has none, which the
// openat hook brings about by refusing them (tests that use this WRAP openat).
#ifndef TESSORIN_TESTS_OVERLAY_FILE_NEW_FILES_H
#define TESSORIN_TESTS_OVERLAY_FILE_NEW_FILES_H

#include "support/call_failure.h"

#include <cerrno>
#include <optional>
#include <ostream>

namespace tessorin_test {

enum class NewFiles { unnamed, named };

constexpr NewFiles kBothWays[] = {NewFiles::unnamed, NewFiles::named};

inline const char *describe(NewFiles way) {
    return way == NewFiles::unnamed ? "unnamed new file" : "named temporary file";
}

inline void PrintTo(NewFiles way, std::ostream *out) {
    *out << describe(way);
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
