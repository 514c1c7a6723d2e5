// The display-resolution platform as a test sets it, for tests linked with
// WRAP get_max_resolution: the library's calls reach this fake instead of libmardel.so.
#ifndef TESSORIN_TESTS_REQUEST_PLATFORM_FAKE_H
#define TESSORIN_TESTS_REQUEST_PLATFORM_FAKE_H

#include <cstdint>

namespace tessorin_test {

// While alive, get_max_resolution reports the resolution given last (or writes nothing,
// after write_nothing()) and counts its calls. One fake at a time.
class PlatformFake {
  public:
    PlatformFake(int width, int height);
    ~PlatformFake();
    PlatformFake(const PlatformFake &) = delete;
    PlatformFake &operator=(const PlatformFake &) = delete;

    void report(int width, int height);
    void write_nothing();
    int calls() const;
    int32_t last_display() const;
};

} // namespace tessorin_test

#endif
