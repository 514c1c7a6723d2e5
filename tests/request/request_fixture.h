// A request's surroundings for tests of tessorin(): an overlay folder, a platform that
// reports 800 x 600, the captured system log, the calls of overlay_scale, and the caller's
// buffer and point.
#ifndef TESSORIN_TESTS_REQUEST_REQUEST_FIXTURE_H
#define TESSORIN_TESTS_REQUEST_REQUEST_FIXTURE_H

#include "tessorin.h"

#include "overlay_file/overlay_store.h"
#include "request/platform_fake.h"
#include "request/scale_spy.h"
#include "support/bmp_file.h"
#include "support/syslog_capture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <syslog.h>
#include <vector>

namespace tessorin_test {

constexpr std::size_t kBufferBytes = 4096;
using tsr::kOverlayHeaderBytes;

inline LogEntry error(const std::string &message) {
    return {LOG_ERR, message};
}

class RequestTest : public ::testing::Test {
  protected:
    TempDir dir;
    PlatformFake platform{800, 600};
    SyslogCapture log;
    ScaleSpy scale;
    uint32_t pos_y = 300;
    uint32_t pos_x = 100;

    // Calls tessorin with `folder` in the buffer. The rest of the buffer holds a filler, so
    // that buffer_unchanged() sees any byte written.
    int request(const std::string &folder, uint32_t target_width = 720,
                uint32_t target_height = 576, int32_t display = 0) {
        std::memset(buffer_, 0xA5, sizeof buffer_);
        std::memcpy(buffer_, folder.c_str(), folder.size() + 1);
        std::memcpy(before_, buffer_, sizeof buffer_);
        return tessorin(buffer_, display, &pos_y, &pos_x, target_height, target_width);
    }

    std::string buffer() const { return buffer_; }
    bool buffer_unchanged() const { return std::memcmp(buffer_, before_, sizeof buffer_) == 0; }

    // A 12 x 8 picture: at 800 x 600 to 720 x 576 its overlay is 12 x 8 pixels too.
    void write_bitmap(const std::string &folder) const {
        write_bmp(folder + "/bmp", varied_picture(12, 8));
    }

  private:
    char buffer_[kBufferBytes];
    char before_[kBufferBytes];
};

} // namespace tessorin_test

#endif
