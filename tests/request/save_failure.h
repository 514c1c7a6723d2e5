// A save that reports a failure after writing the file in full, as a writer that fails at
// its very end would, for tests linked with WRAP overlay_save.
#ifndef TESSORIN_TESTS_REQUEST_SAVE_FAILURE_H
#define TESSORIN_TESTS_REQUEST_SAVE_FAILURE_H

namespace tessorin_test {

// While alive, every overlay_save call of the library writes the file and returns 2.
class SaveFailure {
  public:
    SaveFailure();
    ~SaveFailure();
    SaveFailure(const SaveFailure &) = delete;
    SaveFailure &operator=(const SaveFailure &) = delete;
};

} // namespace tessorin_test

#endif
