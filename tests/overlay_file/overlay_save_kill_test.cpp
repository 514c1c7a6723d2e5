// Writers killed at random moments, as an unprivileged user, under the modes and folder
// permissions that saves meet: the name shows nothing, the old file or the whole new one,
// never a part; and the next save to the end leaves no temporary of the killed ones behind
// wherever the folder can be listed.
#include "tessorin.h"

#include "folder/temp_name.h"
#include "overlay_file/new_files.h"
#include "overlay_file/pattern_matrix.h"
#include "overlay_file/unprivileged.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using tessorin_test::ChildProcess;
using tessorin_test::NewFiles;
using tessorin_test::PatternMatrix;
using tessorin_test::TempDir;

// Large enough that most kills land while the file is written; smaller under the
// emulator, which writes far slower.
#if defined(__mips__)
constexpr uint32_t kRows = 1024;
constexpr int kKillsPerCase = 3;
#else
constexpr uint32_t kRows = 2048;
constexpr int kKillsPerCase = 5;
#endif
constexpr uint32_t kBytesPerRow = 4096;

const char kName[] = "720x576_800x600";

enum class Before { nothing, regular_file, link_to_regular_file };

struct Case {
    const char *what;
    Before before;
    mode_t old_mode; // the old file's (or the link target's) permission bits
    mode_t umask;
    mode_t folder_mode;
};

const Case kCases[] = {
    {"nothing under the name", Before::nothing, 0, 022, 0700},
    {"a file of mode 0600", Before::regular_file, 0600, 022, 0700},
    {"a write-only file", Before::regular_file, 0200, 022, 0700},
    {"a new file under the umask 0777", Before::nothing, 0, 0777, 0700},
    {"a write and search only folder", Before::regular_file, 0644, 022, 0300},
    {"a folder of mode 0333", Before::regular_file, 0644, 022, 0333},
    {"a link to a regular file", Before::link_to_regular_file, 0644, 022, 0700},
};

// Reads `file` whatever its mode: as root directly, else with owner read for the moment.
std::vector<uint8_t> read_any(const std::string &file) {
    struct stat status {};
    if (tessorin_test::is_root() || stat(file.c_str(), &status) != 0 ||
        (status.st_mode & 0400) != 0) {
        return tessorin_test::read_file(file);
    }
    chmod(file.c_str(), (status.st_mode & 07777) | 0400);
    const std::vector<uint8_t> bytes = tessorin_test::read_file(file);
    chmod(file.c_str(), status.st_mode & 07777);
    return bytes;
}

// Saves `picture` as the unprivileged user, under `mask`.
int save_as_user(const PatternMatrix &picture, const std::string &name, mode_t mask) {
    tessorin_test::become(tessorin_test::saving_user());
    umask(mask);
    return overlay_save(picture.get(), name.c_str());
}

class OverlaySaveKilled : public ::testing::TestWithParam<NewFiles> {};

TEST_P(OverlaySaveKilled, NameHoldsTheOldOrTheWholeFileAndNoTemporaryStays) {
    const tessorin_test::NewFilesMade made(GetParam());
    const PatternMatrix picture(kRows, kBytesPerRow);
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    std::mt19937 random(12345);
    const uid_t user = tessorin_test::saving_user();

    // How long one save takes here, so that the kills spread over it.
    std::chrono::microseconds save_time{};
    {
        TempDir dir;
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(overlay_save(picture.get(), dir.file(kName).c_str()), 0);
        save_time = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - start);
    }
    std::uniform_int_distribution<long> delay(0, save_time.count() * 3 / 2);

    for (const Case &c : kCases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        tessorin_test::give(dir.path(), user, 0700);
        const std::string name = dir.file(kName);
        const bool linked = c.before == Before::link_to_regular_file;
        const std::string file = linked ? dir.file("target") : name;
        if (c.before != Before::nothing) {
            tessorin_test::write_file(file, old);
            tessorin_test::give(file, user, c.old_mode);
        }
        if (linked) {
            ASSERT_EQ(symlink("target", name.c_str()), 0);
        }
        std::string last;
        {
            const tessorin_test::FolderMode folder(dir.path(), c.folder_mode);
            for (int kill = 0; kill < kKillsPerCase; ++kill) {
                ChildProcess writer([&](ChildProcess &) { save_as_user(picture, name, c.umask); });
                std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
                writer.kill_now();

                struct stat status {};
                if (lstat(file.c_str(), &status) != 0) {
                    ASSERT_EQ(c.before, Before::nothing) << "the old file is gone";
                    continue;
                }
                const std::vector<uint8_t> bytes = read_any(file);
                ASSERT_TRUE(bytes == old || tessorin_test::is_overlay_of(bytes, picture))
                    << "a part of a file after kill " << kill;
            }
            last = tessorin_test::run_in_child(
                [&] { return std::to_string(save_as_user(picture, name, c.umask)); }, 60);
        }

        ASSERT_EQ(last, "0");
        EXPECT_TRUE(tessorin_test::is_overlay_of(read_any(file), picture));
        struct stat status {};
        ASSERT_EQ(stat(file.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777,
                  c.before == Before::nothing ? 0666 & ~c.umask : c.old_mode);
        std::vector<std::string> expected = {kName};
        if (linked) {
            expected.push_back("target");
            ASSERT_EQ(lstat(name.c_str(), &status), 0);
            EXPECT_TRUE(S_ISLNK(status.st_mode));
        }
        // Temporaries are found by listing the folder: in one that cannot be listed, those of
        // killed writers stay, at most one a writer (of unnamed new files, only a writer
        // killed between naming its file and the rename leaves one). So does one that its
        // owner may neither read nor write, which is never changed to judge it: a writer
        // killed at the moment of its creation under the umask 0777 leaves one.
        std::vector<std::string> entries = dir.entries();
        const bool unlisted = (c.folder_mode & 0400) == 0;
        const auto may_stay = [&](const std::string &entry) {
            struct stat left {};
            return tsr::temp_name_stem(entry.data(), entry.size()) == sizeof kName - 1 &&
                   (unlisted ||
                    (lstat(dir.file(entry).c_str(), &left) == 0 && (left.st_mode & 0600) == 0));
        };
        EXPECT_LE(std::count_if(entries.begin(), entries.end(), may_stay), kKillsPerCase);
        entries.erase(std::remove_if(entries.begin(), entries.end(), may_stay), entries.end());
        EXPECT_EQ(entries, expected) << "leftovers of the killed writers remain";
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, OverlaySaveKilled, ::testing::ValuesIn(tessorin_test::kBothWays),
                         [](const auto &info) {
                             return std::string(info.param == NewFiles::unnamed ? "Unnamed"
                                                                                : "Named");
                         });

} // namespace
