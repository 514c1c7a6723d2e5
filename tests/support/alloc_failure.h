// Allocation failures on demand, for tests linked with WRAP malloc: the library's calls
// to malloc go through a hook that refuses one chosen call.
#ifndef TESSORIN_TESTS_SUPPORT_ALLOC_FAILURE_H
#define TESSORIN_TESTS_SUPPORT_ALLOC_FAILURE_H

namespace tessorin_test {

// While alive, the library's malloc call number `n` (counted from 0) returns null, and
// every call is counted. Only calls made from the library's objects are seen.
class AllocationFailure {
  public:
    explicit AllocationFailure(int n);
    ~AllocationFailure();
    AllocationFailure(const AllocationFailure &) = delete;
    AllocationFailure &operator=(const AllocationFailure &) = delete;

    // How many calls the library made so far, the refused one included.
    int calls() const;
};

// Counts the library's malloc calls for `action`, with none refused.
template <typename F> int count_allocations(F &&action) {
    AllocationFailure none(-1);
    action();
    return none.calls();
}

} // namespace tessorin_test

#endif
