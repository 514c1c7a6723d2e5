// Requests for different overlays at the same time, on the real platform stand-in.
#include "tessorin.h"

#include "support/bmp_file.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace tessorin_test {
namespace {

constexpr int kThreads = 8;

struct Answer {
    int result = 1;
    std::string name;
    uint32_t pos_y = 0;
    uint32_t pos_x = 0;
};

// One request in `folder` for a target that differs with `index`.
Answer request_target(const std::string &folder, int index) {
    char path[4096];
    std::snprintf(path, sizeof path, "%s", folder.c_str());
    Answer a;
    a.pos_y = 300;
    a.pos_x = 400;
    a.result = tessorin(path, 0, &a.pos_y, &a.pos_x, static_cast<uint32_t>(600 - 16 * index),
                        static_cast<uint32_t>(800 - 32 * index));
    a.name = path;
    return a;
}

// Every thread builds its own overlay in the same folder, all started together; each
// answer must equal the one a request alone gives, and no temporary file may be left.
TEST(ConcurrentRequests, BuildDifferentOverlaysInOneFolder) {
    const ScopedEnv platform("MARDEL_MAX_RESOLUTION", "800x600");
    const Picture picture = varied_picture(24, 16);
    TempDir together;
    TempDir alone;
    for (const TempDir *dir : {&together, &alone}) {
        write_bmp(dir->file("bmp"), picture);
        write_text(dir->file("pal"), "ff00ff");
    }

    std::vector<Answer> answers(kThreads);
    std::barrier start(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            answers[i] = request_target(together.path(), i);
        });
    }
    for (std::thread &t : threads) {
        t.join();
    }

    std::vector<std::string> expected_entries = {"bmp", "pal"};
    for (int i = 0; i < kThreads; ++i) {
        const Answer &a = answers[i];
        SCOPED_TRACE(a.name);
        ASSERT_EQ(a.result, 0);
        const Answer single = request_target(alone.path(), i);
        ASSERT_EQ(single.result, 0);
        EXPECT_EQ(a.pos_y, single.pos_y);
        EXPECT_EQ(a.pos_x, single.pos_x);
        EXPECT_EQ(read_file(a.name), read_file(single.name));
        expected_entries.push_back(a.name.substr(together.path().size() + 1));
    }
    std::sort(expected_entries.begin(), expected_entries.end());
    EXPECT_EQ(together.entries(), expected_entries);
}

} // namespace
} // namespace tessorin_test
