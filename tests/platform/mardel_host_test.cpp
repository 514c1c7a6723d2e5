// The host stand-in for the display-resolution library, and a request on top of it.
#include "tessorin.h"

#include "mardel.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace tessorin_test {
namespace {

constexpr char kVariable[] = "MARDEL_MAX_RESOLUTION";
constexpr int kUnwritten = -7;

struct Resolution {
    int width = kUnwritten;
    int height = kUnwritten;
    int result = kUnwritten;
    std::string errors; // what the call wrote to stderr
};

Resolution ask(int display = 0) {
    Resolution r;
    testing::internal::CaptureStderr();
    r.result = get_max_resolution(&r.width, &r.height, display);
    r.errors = testing::internal::GetCapturedStderr();
    return r;
}

TEST(PlatformStandIn, Reports1920x1080ForEveryDisplayByDefault) {
    const ScopedEnv unset(kVariable, nullptr);
    for (const int display : {0, 1, -3, 1000}) {
        SCOPED_TRACE(display);
        const Resolution r = ask(display);
        EXPECT_EQ(r.result, 0);
        EXPECT_EQ(r.width, 1920);
        EXPECT_EQ(r.height, 1080);
        EXPECT_EQ(r.errors, "");
    }
}

TEST(PlatformStandIn, ReportsTheResolutionOfTheVariable) {
    struct Case {
        const char *setting;
        int width, height;
    };
    const Case cases[] = {
        {"800x600", 800, 600},
        {"1x1", 1, 1},
        {"0x600", 0, 600}, // well formed: the request's guard deals with it
        {"2147483647x2147483647", 2147483647, 2147483647},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.setting);
        const ScopedEnv set(kVariable, c.setting);
        const Resolution r = ask();
        EXPECT_EQ(r.result, 0);
        EXPECT_EQ(r.width, c.width);
        EXPECT_EQ(r.height, c.height);
        EXPECT_EQ(r.errors, "");
    }
}

// A setting that is not two decimal numbers of an int's range joined by "x" writes nothing
// and says so, naming the setting.
TEST(PlatformStandIn, RefusesAMalformedSettingOnStderr) {
    const char *const settings[] = {
        "",         "800",          "800x",         "x600",          "800x600x",
        "800X600",  "800*600",      "-1x600",       "800x-1",        "8OOx600",
        "800x600 ", "2147483648x1", "1x2147483648", "99999999999x1", "1x99999999999",
        " 800x600", "+800x600",     "800x 600",
    };
    for (const char *setting : settings) {
        SCOPED_TRACE(testing::Message() << '"' << setting << '"');
        const ScopedEnv set(kVariable, setting);
        const Resolution r = ask();
        EXPECT_EQ(r.result, 0);
        EXPECT_EQ(r.width, kUnwritten);
        EXPECT_EQ(r.height, kUnwritten);
        EXPECT_NE(r.errors.find(kVariable), std::string::npos) << r.errors;
        EXPECT_NE(r.errors.find('"' + std::string(setting) + '"'), std::string::npos) << r.errors;
    }
}

// The request's guard against a missing maximum, on the stand-in's refusal.
TEST(PlatformStandIn, MalformedSettingFailsTheRequestWithoutChangingThePoint) {
    const ScopedEnv set(kVariable, "800by600");
    TempDir dir;
    char path[4096];
    std::snprintf(path, sizeof path, "%s", dir.path().c_str());
    uint32_t pos_y = 300;
    uint32_t pos_x = 100;
    testing::internal::CaptureStderr();
    EXPECT_EQ(tessorin(path, 0, &pos_y, &pos_x, 576, 720), -5);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(path, dir.path());
    EXPECT_EQ(pos_y, 300u);
    EXPECT_EQ(pos_x, 100u);
    EXPECT_TRUE(dir.entries().empty());
}

} // namespace
} // namespace tessorin_test
