// Writers killed at random moments: the name shows nothing, the old file or the whole new
// one, never a part; the next save removes what the dead writers left and succeeds.
#include "tessorin.h"

#include "overlay_file/pattern_matrix.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using tessorin_test::ChildProcess;
using tessorin_test::holds_overlay_of;
using tessorin_test::PatternMatrix;
using tessorin_test::read_file;
using tessorin_test::TempDir;

// Large enough that most kills land while the file is written; smaller under the
// emulator, which writes far slower.
#if defined(__mips__)
constexpr uint32_t kRows = 1024;
#else
constexpr uint32_t kRows = 2048;
#endif
constexpr uint32_t kBytesPerRow = 4096;
constexpr int kKillsPerKind = 7;

const char kName[] = "720x576_800x600";

enum class Before { nothing, regular_file, link_to_regular_file };

struct Kind {
    const char *what;
    Before before;
};

// What stands under the name: the old contents, or the whole new file.
bool old_or_whole(const std::string &file, const std::vector<uint8_t> &old,
                  const PatternMatrix &picture) {
    const std::vector<uint8_t> bytes = read_file(file);
    return bytes == old || tessorin_test::is_overlay_of(bytes, picture);
}

TEST(OverlaySaveKilled, NameHoldsTheOldOrTheWholeFileAndLeftoversGo) {
    const PatternMatrix picture(kRows, kBytesPerRow);
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    std::mt19937 random(12345);

    // How long one save takes here, so that the kills spread over it.
    std::chrono::microseconds save_time{};
    {
        TempDir dir;
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(overlay_save(picture.get(), dir.file(kName).c_str()), 0);
        save_time = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - start);
    }

    const Kind kinds[] = {{"nothing under the name", Before::nothing},
                          {"a regular file", Before::regular_file},
                          {"a link to a regular file", Before::link_to_regular_file}};
    for (const Kind &kind : kinds) {
        SCOPED_TRACE(kind.what);
        TempDir dir;
        const std::string name = dir.file(kName);
        const std::string file =
            kind.before == Before::link_to_regular_file ? dir.file("target") : name;
        if (kind.before != Before::nothing) {
            tessorin_test::write_file(file, old);
        }
        if (kind.before == Before::link_to_regular_file) {
            ASSERT_EQ(symlink("target", name.c_str()), 0);
        }
        std::uniform_int_distribution<long> delay(0, save_time.count() * 3 / 2);

        for (int kill = 0; kill < kKillsPerKind; ++kill) {
            ChildProcess writer([&](ChildProcess &) { overlay_save(picture.get(), name.c_str()); });
            std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
            writer.kill_now();

            struct stat status {};
            if (lstat(file.c_str(), &status) != 0) {
                ASSERT_EQ(kind.before, Before::nothing) << "the old file is gone";
                continue;
            }
            ASSERT_TRUE(old_or_whole(file, old, picture)) << "a part of a file after kill " << kill;
        }

        ASSERT_EQ(overlay_save(picture.get(), name.c_str()), 0);
        EXPECT_TRUE(holds_overlay_of(file, picture));
        std::vector<std::string> expected = {kName};
        if (kind.before == Before::link_to_regular_file) {
            expected.push_back("target");
            struct stat status {};
            ASSERT_EQ(lstat(name.c_str(), &status), 0);
            EXPECT_TRUE(S_ISLNK(status.st_mode));
        }
        EXPECT_EQ(dir.entries(), expected) << "leftovers of the killed writers remain";
    }
}

} // namespace
