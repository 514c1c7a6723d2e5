// A file cut short while the library reads it, as a concurrent writer could do: for tests
// linked with WRAP read, the library's read calls go through a hook that truncates a file
// at a chosen call.
#ifndef TESSORIN_TESTS_RENDER_TRUNCATING_READ_H
#define TESSORIN_TESTS_RENDER_TRUNCATING_READ_H

#include <string>
#include <sys/types.h>

namespace render_test {

// While alive, just before the library's read call number `n` (counted from 0) that asks
// for more than 54 bytes, that is a read of pixels, `path` is truncated to `size` bytes.
class TruncationDuringRead {
  public:
    TruncationDuringRead(const std::string &path, int n, off_t size);
    ~TruncationDuringRead();
    TruncationDuringRead(const TruncationDuringRead &) = delete;
    TruncationDuringRead &operator=(const TruncationDuringRead &) = delete;

    // Whether the truncation has happened.
    bool done() const;
};

} // namespace render_test

#endif
