// The calls a test hook sees while a test listens: a hook records each call, the test's
// guard object starts and stops listening and reads what was recorded. Safe to record
// from several threads at once.
#ifndef TESSORIN_TESTS_SUPPORT_CALL_LOG_H
#define TESSORIN_TESTS_SUPPORT_CALL_LOG_H

#include <mutex>
#include <utility>
#include <vector>

namespace tessorin_test {

template <typename Entry> class CallLog {
  public:
    // Forgets what was recorded and records from now on.
    void start() {
        std::lock_guard<std::mutex> guard(lock_);
        entries_.clear();
        listening_ = true;
    }
    void stop() {
        std::lock_guard<std::mutex> guard(lock_);
        listening_ = false;
    }
    void record(Entry entry) {
        std::lock_guard<std::mutex> guard(lock_);
        if (listening_) {
            entries_.push_back(std::move(entry));
        }
    }
    std::vector<Entry> entries() const {
        std::lock_guard<std::mutex> guard(lock_);
        return entries_;
    }
    void clear() {
        std::lock_guard<std::mutex> guard(lock_);
        entries_.clear();
    }

  private:
    mutable std::mutex lock_;
    bool listening_ = false;
    std::vector<Entry> entries_;
};

} // namespace tessorin_test

#endif
