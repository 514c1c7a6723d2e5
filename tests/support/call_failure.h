// Failures of the C library's calls on demand, for tests linked with WRAP of those calls:
// each hook under wrap/ asks call_fails() before it passes a call on to the C library.
#ifndef TESSORIN_TESTS_SUPPORT_CALL_FAILURE_H
#define TESSORIN_TESTS_SUPPORT_CALL_FAILURE_H

#include <climits>
#include <functional>

namespace tessorin_test {

// The calls that have a hook; a test links the hooks it needs with WRAP <name>.
enum class Call {
    write,
    fsync,
    fdatasync,
    fchmod,
    open,
    openat,
    tmpfile,        // openat with O_TMPFILE, which the openat hook counts apart from the others
    create_or_open, // openat with O_CREAT but not O_EXCL: what stands there, else a new file
    linkat,
    flock,
    fallocate,
    read,
    renameat,
    unlink,
    unlinkat,
    snprintf,
    ftruncate,
    mkfifoat,
    count
};

// While alive, the calls of `call` numbered first to first + count - 1 (counted from 0 from
// the construction on) fail with `error` in errno; the other calls go to the C library.
// WRAP redirects the calls of every object linked statically, the test's own and the test
// framework's included, so keep the object's life to the call under test.
class CallFailure {
  public:
    static constexpr int kEvery = INT_MAX;

    CallFailure(Call call, int error, int first = 0, int count = kEvery);
    ~CallFailure();
    CallFailure(const CallFailure &) = delete;
    CallFailure &operator=(const CallFailure &) = delete;

    // Calls of `call` seen so far, the failed ones included.
    int calls() const;

  private:
    Call call_;
};

// While alive, runs `action` with the call's number (counted from 0 from the construction
// on) just before each call of `call` is made or fails: a test's way to change the files
// at that moment, as another process could. Calls that the action makes itself go straight
// to the C library: they are not counted, acted on or failed.
class BeforeCall {
  public:
    BeforeCall(Call call, std::function<void(int n)> action);
    ~BeforeCall();
    BeforeCall(const BeforeCall &) = delete;
    BeforeCall &operator=(const BeforeCall &) = delete;

  private:
    Call call_;
};

// For the hooks: runs the BeforeCall action, if any, then counts one call of `call` and tells
// whether it is to fail, in which case errno holds the error.
bool call_fails(Call call);

} // namespace tessorin_test

#endif
