// An environment variable set, or removed, for the life of the object; the old value is put
// back afterwards. Not for use while other threads read the environment.
#ifndef TESSORIN_TESTS_SUPPORT_SCOPED_ENV_H
#define TESSORIN_TESTS_SUPPORT_SCOPED_ENV_H

#include <cstdlib>
#include <optional>
#include <string>

namespace tessorin_test {

class ScopedEnv {
  public:
    // `value` nullptr removes the variable.
    ScopedEnv(const char *name, const char *value) : name_(name) {
        if (const char *old = std::getenv(name)) {
            old_ = old;
        }
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            setenv(name_.c_str(), old_->c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

  private:
    std::string name_;
    std::optional<std::string> old_;
};

} // namespace tessorin_test

#endif
