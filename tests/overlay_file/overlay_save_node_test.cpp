// What stands under the name after overlay_save: permission bits and long paths.
#include "tessorin.h"

#include "overlay_file/new_files.h"
#include "overlay_file/pattern_matrix.h"
#include "support/deep_folder.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using tessorin_test::holds_overlay_of;
using tessorin_test::PatternMatrix;
using tessorin_test::TempDir;

// Sets the process's umask for the life of the object.
class ScopedUmask {
  public:
    explicit ScopedUmask(mode_t mask) : previous_(umask(mask)) {}
    ~ScopedUmask() { umask(previous_); }
    ScopedUmask(const ScopedUmask &) = delete;
    ScopedUmask &operator=(const ScopedUmask &) = delete;

  private:
    mode_t previous_;
};

mode_t permission_bits(const std::string &path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        ADD_FAILURE() << "cannot stat " << path;
    }
    return status.st_mode & 07777;
}

struct ModeCase {
    mode_t umask;
    int older_mode; // -1: nothing under the name before
    mode_t expected;
};

// The temporary's own mode (owner read and write) never reaches the name, nor do a replaced
// file's set-uid and set-gid bits.
TEST(OverlaySave, NewFileFollowsTheUmaskAndAReplacedFileKeepsItsBits) {
    const ModeCase cases[] = {
        {022, -1, 0644}, {077, -1, 0600},   {0, -1, 0666},     {0777, -1, 0}, {077, 0644, 0644},
        {0, 0600, 0600}, {022, 0751, 0751}, {022, 0200, 0200}, {022, 0, 0},   {022, 06755, 0755},
    };
    const PatternMatrix picture(2, 16);
    for (const tessorin_test::NewFiles way : tessorin_test::kBothWays) {
        const tessorin_test::NewFilesMade made(way);
        for (const ModeCase &c : cases) {
            SCOPED_TRACE(testing::Message()
                         << tessorin_test::describe(way) << std::oct << ", umask " << c.umask
                         << ", older file " << c.older_mode);
            TempDir dir;
            const std::string name = dir.file("720x576_800x600");
            if (c.older_mode >= 0) {
                tessorin_test::write_text(name, "old");
                ASSERT_EQ(chmod(name.c_str(), static_cast<mode_t>(c.older_mode)), 0);
            }
            const ScopedUmask mask(c.umask);
            ASSERT_EQ(overlay_save(picture.get(), name.c_str()), 0);
            EXPECT_EQ(permission_bits(name), c.expected);
        }
    }
}

// The temporary file is named relative to its folder, so that it fits wherever the name
// fits: in a path of PATH_MAX - 1 characters whose last part is NAME_MAX long.
TEST(OverlaySave, WritesAPathOfTheLongestLength) {
    TempDir dir;
    const std::string name = tessorin_test::make_deep_folder(dir.path(), PATH_MAX - 2 - NAME_MAX) +
                             "/" + std::string(NAME_MAX, 'n');
    ASSERT_EQ(name.size(), std::size_t{PATH_MAX - 1});
    const PatternMatrix picture(2, 16);

    ASSERT_EQ(overlay_save(picture.get(), name.c_str()), 0);

    EXPECT_TRUE(holds_overlay_of(name, picture));
    // Nothing else in the folder: no temporary file was left.
    const std::filesystem::path folder = std::filesystem::path(name).parent_path();
    std::vector<std::string> entries;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        entries.push_back(entry.path().filename());
    }
    EXPECT_EQ(entries, std::vector<std::string>{std::string(NAME_MAX, 'n')});
}

} // namespace
