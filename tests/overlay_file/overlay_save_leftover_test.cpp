// Temporary files of writers that died: the next save of the same name removes them, and
// never one that a live writer still holds.
#include "tessorin.h"

#include "folder/temp_name.h"
#include "overlay_file/new_files.h"
#include "overlay_file/pattern_matrix.h"
#include "overlay_file/stopped_writer.h"
#include "overlay_file/unprivileged.h"
#include "support/call_failure.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using tessorin_test::BeforeCall;
using tessorin_test::Call;
using tessorin_test::ChildProcess;
using tessorin_test::describe;
using tessorin_test::holds_overlay_of;
using tessorin_test::kBothWays;
using tessorin_test::NewFiles;
using tessorin_test::NewFilesMade;
using tessorin_test::PatternMatrix;
using tessorin_test::StoppedWriter;
using tessorin_test::TempDir;

const char kName[] = "720x576_800x600";
const char kOtherName[] = "640x480_800x600";

// A temporary name for `name` as a save of this library makes one, with the random part
// given, or of the slot form, with its slot.
std::string temp_of(const std::string &name, const std::string &random = "0123456789ab") {
    return "." + name + "." + random + ".tmp";
}
std::string old_temp_of(const std::string &name, int slot) {
    return temp_of(name, std::to_string(slot));
}

// The temporary files for `name` in `folder`, of any version.
std::vector<std::string> temps_of(const std::string &folder, const std::string &name) {
    std::vector<std::string> temps;
    for (const std::string &entry : tessorin_test::entries_of(folder)) {
        if (tsr::temp_name_stem(entry.data(), entry.size()) == name.size() &&
            entry.compare(1, name.size(), name) == 0) {
            temps.push_back(entry);
        }
    }
    return temps;
}

// While its writer lives its temporary survives a save of the same name; once it is dead, a
// save of another name leaves it, and the next save of its own name removes it.
TEST(OverlaySaveLeftovers, DeadWritersTemporaryGoesWithTheNextSaveOfItsNameOnly) {
    const PatternMatrix picture(4, 64);
    for (const NewFiles way : kBothWays) {
        SCOPED_TRACE(describe(way));
        TempDir dir;
        const std::string name = dir.file(kName);
        StoppedWriter writer(way, name, picture);
        ASSERT_TRUE(writer.stopped()) << "the writer never reached its stop";
        const std::vector<std::string> left = temps_of(dir.path(), kName);
        ASSERT_EQ(left.size(), 1u);

        const NewFilesMade made(way);
        ASSERT_EQ(overlay_save(picture.get(), name.c_str()), 0);
        EXPECT_EQ(temps_of(dir.path(), kName), left) << "a live writer's temporary was removed";

        writer.kill();
        ASSERT_EQ(overlay_save(picture.get(), dir.file(kOtherName).c_str()), 0);
        EXPECT_EQ(temps_of(dir.path(), kName), left) << "a save of another name removed it";

        ASSERT_EQ(overlay_save(picture.get(), name.c_str()), 0);
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{kOtherName, kName}));
        EXPECT_TRUE(holds_overlay_of(name, picture));
    }
}

// A dead writer's leftover of this user goes, whatever mode lets this user open it, in a
// folder that can be listed; so do those of the slot form. A leftover that this user cannot
// open (mode 0, which a writer killed before it gave its temporary owner read and write
// leaves under a umask that takes both away) is never changed to judge it: it stays, as do
// those in a folder that may be searched but not listed.
TEST(OverlaySaveLeftovers, OwnLeftoverGoesWhereItCanBeOpenedAndListed) {
    struct Case {
        const char *what;
        mode_t file_mode, folder_mode;
        bool removed;
    };
    const Case cases[] = {
        {"0600", 0600, 0700, true},  {"0400", 0400, 0700, true},
        {"0200", 0200, 0700, true},  {"of version 1.1.0", 0600, 0700, true},
        {"0000", 0000, 0700, false}, {"in a folder of mode 0300", 0600, 0300, false},
    };
    const PatternMatrix picture(2, 16);
    const uid_t user = tessorin_test::saving_user();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        tessorin_test::give(dir.path(), user, 0700);
        const bool old = std::string(c.what) == "of version 1.1.0";
        const std::string leftover = dir.file(old ? old_temp_of(kName, 7) : temp_of(kName));
        tessorin_test::write_text(leftover, "x");
        tessorin_test::give(leftover, user, c.file_mode);
        std::string answer;
        {
            const tessorin_test::FolderMode folder(dir.path(), c.folder_mode);
            answer = tessorin_test::run_in_child(
                [&] {
                    tessorin_test::become(user);
                    return std::to_string(overlay_save(picture.get(), dir.file(kName).c_str()));
                },
                30);
        }
        EXPECT_EQ(answer, "0");
        EXPECT_EQ(temps_of(dir.path(), kName).size(), c.removed ? 0u : 1u);
        struct stat status {};
        if (!c.removed) {
            ASSERT_EQ(stat(leftover.c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & 07777, c.file_mode) << "its mode was changed";
        }
    }
}

// Another user's leftover is never opened, whatever its mode: it stays until its owner saves
// again.
TEST(OverlaySaveLeftovers, AnotherUsersLeftoverStaysForItsOwner) {
    if (!tessorin_test::is_root()) {
        GTEST_SKIP() << "needs two users";
    }
    struct Case {
        const char *what;
        mode_t umask;
    };
    const Case cases[] = {{"readable by others", 022}, {"private", 077}};
    const PatternMatrix picture(4, 64);
    const auto save_as = [&](uid_t user, const std::string &name) {
        return tessorin_test::run_in_child(
            [&] {
                tessorin_test::become(user);
                return std::to_string(overlay_save(picture.get(), name.c_str()));
            },
            30);
    };
    for (const NewFiles way : kBothWays) {
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << describe(way) << ", " << c.what);
            TempDir dir;
            const tessorin_test::FolderMode shared(dir.path(), 0777);
            const std::string name = dir.file(kName);
            const NewFilesMade made(way);
            StoppedWriter writer(way, name, picture, tessorin_test::saving_user(), c.umask);
            ASSERT_TRUE(writer.stopped());
            writer.kill();

            ASSERT_EQ(save_as(tessorin_test::kOtherUser, name), "0");
            EXPECT_EQ(temps_of(dir.path(), kName).size(), 1u);

            ASSERT_EQ(save_as(tessorin_test::saving_user(), name), "0");
            EXPECT_EQ(dir.entries(), std::vector<std::string>{kName});
        }
    }
}

// Only regular files of this user under the temporary names whose lock is free are removed,
// and this user's FIFOs under names of the random form (a writer's probe of the umask); a
// file locked through another open file of this process is a live writer's. A link or a
// folder under a temporary name is neither followed nor removed.
TEST(OverlaySaveLeftovers, KeepsEverythingElse) {
    for (const NewFiles way : kBothWays) {
        SCOPED_TRACE(describe(way));
        TempDir dir;
        const std::vector<std::string> dead = {
            temp_of(kName, "00000000dead"), old_temp_of(kName, 0), temp_of(kName, "0000000000a2")};
        const std::string held = temp_of(kName, "00000000beef");
        const std::vector<std::string> kept_files = {
            held,
            "target",
            temp_of(kOtherName),                  // another name's
            old_temp_of(kName, 8),                // no slot of the slot form
            "." + std::string(kName) + ".00.tmp", // two digits
            temp_of(kName, "0123456789AB"),       // not lower-case hexadecimal
            std::string(kName) + ".0.tmp",        // no leading dot
            "." + std::string(kName) + ".0.tmp2",
        };
        for (const std::string &file : kept_files) {
            tessorin_test::write_text(dir.file(file), "x");
        }
        for (const std::string &file : {dead[0], dead[1]}) {
            tessorin_test::write_text(dir.file(file), "x");
        }
        ASSERT_EQ(symlink("target", dir.file(temp_of(kName, "0000000000a1")).c_str()), 0);
        ASSERT_EQ(mkfifo(dir.file(dead[2]).c_str(), 0644), 0);
        ASSERT_EQ(mkdir(dir.file(temp_of(kName, "0000000000a3")).c_str(), 0755), 0);
        const int holder = open(dir.file(held).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(holder, 0);
        ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
        // The writer's own temporary is gone afterwards.
        std::vector<std::string> expected = dir.entries();
        for (const std::string &file : dead) {
            expected.erase(std::find(expected.begin(), expected.end(), file));
        }
        expected.push_back(kName);
        std::sort(expected.begin(), expected.end());
        const PatternMatrix picture(2, 16);
        const NewFilesMade made(way);

        ASSERT_EQ(overlay_save(picture.get(), dir.file(kName).c_str()), 0);
        close(holder);

        EXPECT_EQ(dir.entries(), expected);
        EXPECT_EQ(tessorin_test::read_file(dir.file("target")), (std::vector<uint8_t>{'x'}));
    }
}

// No name is taken from a pool: however many temporaries live writers hold, and whatever
// stands under the names of the slot form, a save takes a name of its own.
TEST(OverlaySaveLeftovers, LiveWritersAndPlantedNamesStopNoSave) {
    const PatternMatrix picture(2, 16);
    for (const NewFiles way : kBothWays) {
        SCOPED_TRACE(describe(way));
        TempDir dir;
        const std::string name = dir.file(kName);
        tessorin_test::write_text(name, "old");
        std::vector<int> holders;
        for (int writer = 0; writer < 16; ++writer) {
            const std::string temp =
                dir.file(temp_of(kName, "00000000ff" + std::to_string(writer + 10)));
            tessorin_test::write_text(temp, "x");
            holders.push_back(open(temp.c_str(), O_RDONLY | O_CLOEXEC));
            ASSERT_EQ(flock(holders.back(), LOCK_EX | LOCK_NB), 0);
        }
        for (int slot = 0; slot < 8; ++slot) {
            const std::string planted = dir.file(old_temp_of(kName, slot));
            ASSERT_EQ(slot % 2 == 0 ? symlink("/dev/null", planted.c_str())
                                    : mkfifo(planted.c_str(), 0644),
                      0);
        }
        std::vector<std::string> expected = dir.entries();
        const NewFilesMade made(way);

        const int result = overlay_save(picture.get(), name.c_str());

        for (const int holder : holders) {
            close(holder);
        }
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(holds_overlay_of(name, picture));
        EXPECT_EQ(dir.entries(), expected);
    }
}

// A cleaner may take a new temporary for a dead writer's in the moment between its
// creation and its writer's lock. The writer must then not use it: it removes it and takes
// another name.
TEST(OverlaySaveLeftovers, WriterWhoseTemporaryACleanerTookTakesAnother) {
    struct Case {
        const char *what;
        bool removed; // the cleaner has removed the file; else it holds the lock
    };
    const NewFilesMade named(NewFiles::named);
    for (const Case c : {Case{"removed", true}, Case{"locked", false}}) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string name = dir.file(kName);
        const PatternMatrix picture(2, 16);
        std::string taken;
        int cleaner = -1;
        {
            // The folder holds no temporary before, so the first flock is the writer's.
            const BeforeCall clean(Call::flock, [&](int n) {
                const std::vector<std::string> temps = temps_of(dir.path(), kName);
                if (n != 0 || temps.size() != 1) {
                    return;
                }
                taken = temps[0];
                if (c.removed) {
                    unlink(dir.file(taken).c_str());
                } else {
                    cleaner = open(dir.file(taken).c_str(), O_RDONLY | O_CLOEXEC);
                    flock(cleaner, LOCK_EX | LOCK_NB);
                }
            });
            ASSERT_EQ(overlay_save(picture.get(), name.c_str()), 0);
        }
        ASSERT_FALSE(taken.empty()) << "the writer made no temporary";
        EXPECT_TRUE(holds_overlay_of(name, picture));
        if (!c.removed) {
            close(cleaner);
        }
        EXPECT_EQ(dir.entries(), std::vector<std::string>{kName});
    }
}

} // namespace
