// Temporary files of writers that died: the next save of the same name removes them, and
// never one that a live writer still holds.
#include "tessorin.h"

#include "overlay_file/pattern_matrix.h"
#include "support/call_failure.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using tessorin_test::BeforeCall;
using tessorin_test::Call;
using tessorin_test::ChildProcess;
using tessorin_test::holds_overlay_of;
using tessorin_test::PatternMatrix;
using tessorin_test::TempDir;

const char kName[] = "720x576_800x600";
const char kOtherName[] = "640x480_800x600";

// The temporary files for `name` in `dir`.
std::vector<std::string> temps_of(const TempDir &dir, const std::string &name) {
    std::vector<std::string> temps;
    for (const std::string &entry : dir.entries()) {
        if (entry.size() == name.size() + 14 && entry.rfind("." + name + ".", 0) == 0 &&
            entry.compare(entry.size() - 4, 4, ".tmp") == 0) {
            temps.push_back(entry);
        }
    }
    return temps;
}

// A real writer stopped just before it syncs its temporary file, then killed: while it
// lives its temporary survives a save of the same name; once it is dead, a save of
// another name leaves it, and the next save of its own name removes it.
TEST(OverlaySaveLeftovers, DeadWritersTemporaryGoesWithTheNextSaveOfItsNameOnly) {
    TempDir dir;
    const std::string name = dir.file(kName);
    const PatternMatrix picture(4, 64);
    ChildProcess writer([&](ChildProcess &self) {
        const BeforeCall stop(Call::fsync, [&](int) {
            self.signal_parent();
            pause();
        });
        overlay_save(picture.get(), name.c_str());
    });
    ASSERT_TRUE(writer.await_signal(30)) << "the writer never reached its sync";
    const std::vector<std::string> left = temps_of(dir, kName);
    ASSERT_EQ(left.size(), 1u);

    ASSERT_EQ(overlay_save(picture.get(), name.c_str()), 0);
    EXPECT_EQ(temps_of(dir, kName), left) << "a live writer's temporary was removed";

    writer.kill_now();
    ASSERT_EQ(overlay_save(picture.get(), dir.file(kOtherName).c_str()), 0);
    EXPECT_EQ(temps_of(dir, kName), left) << "a save of another name removed it";

    ASSERT_EQ(overlay_save(picture.get(), name.c_str()), 0);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{kOtherName, kName}));
    EXPECT_TRUE(holds_overlay_of(name, picture));
}

// Only regular files of exactly the temporary form whose lock is free are removed; a
// temporary locked through another open file of this process is a live writer's.
TEST(OverlaySaveLeftovers, KeepsEverythingElse) {
    TempDir dir;
    const std::string stem = std::string(".") + kName + ".";
    const std::string dead = stem + "a1b2c3d4.tmp";
    const std::string held = stem + "e5f6g7h8.tmp";
    const std::vector<std::string> kept_files = {
        held,
        std::string(".") + kOtherName + ".a1b2c3d4.tmp", // another name's
        stem + "a1b2c3d.tmp",                            // seven random characters
        stem + "a1b2c3d4e.tmp",                          // nine
        stem + "A1B2C3D4.tmp",                           // not drawn from the alphabet
        stem + "a1b2c3d4.tmp2",
        std::string(kName) + ".a1b2c3d4.tmp", // no leading dot
    };
    for (const std::string &file : kept_files) {
        tessorin_test::write_text(dir.file(file), "x");
    }
    tessorin_test::write_text(dir.file(dead), "x");
    ASSERT_EQ(symlink(dead.c_str(), dir.file(stem + "linklink.tmp").c_str()), 0);
    ASSERT_EQ(mkfifo(dir.file(stem + "fifofifo.tmp").c_str(), 0644), 0);
    ASSERT_EQ(mkdir(dir.file(stem + "folderfo.tmp").c_str(), 0755), 0);
    const int holder = open(dir.file(held).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    std::vector<std::string> expected = dir.entries();
    expected.erase(std::find(expected.begin(), expected.end(), dead));
    expected.push_back(kName);
    std::sort(expected.begin(), expected.end());
    const PatternMatrix picture(2, 16);

    ASSERT_EQ(overlay_save(picture.get(), dir.file(kName).c_str()), 0);
    close(holder);

    EXPECT_EQ(dir.entries(), expected);
}

// A cleaner may take a new temporary for a dead writer's in the moment between its
// creation and its writer's lock. The writer must then not use it: it draws another name.
TEST(OverlaySaveLeftovers, WriterWhoseTemporaryACleanerTookDrawsAnother) {
    struct Case {
        const char *what;
        bool removed; // the cleaner has removed the file; else it holds the lock
    };
    for (const Case c : {Case{"removed", true}, Case{"locked", false}}) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string name = dir.file(kName);
        const PatternMatrix picture(2, 16);
        int cleaner = -1;
        std::string taken;
        {
            // The folder holds no temporary before, so the first flock is the writer's.
            const BeforeCall clean(Call::flock, [&](int n) {
                if (n != 0) {
                    return;
                }
                taken = temps_of(dir, kName).at(0);
                if (c.removed) {
                    unlink(dir.file(taken).c_str());
                } else {
                    cleaner = open(dir.file(taken).c_str(), O_RDONLY | O_CLOEXEC);
                    flock(cleaner, LOCK_EX | LOCK_NB);
                }
            });
            ASSERT_EQ(overlay_save(picture.get(), name.c_str()), 0);
        }
        EXPECT_TRUE(holds_overlay_of(name, picture));
        std::vector<std::string> expected = {kName};
        if (!c.removed) {
            // Left empty for the cleaner, which removes it once it holds the lock.
            EXPECT_TRUE(tessorin_test::read_file(dir.file(taken)).empty());
            expected.insert(expected.begin(), taken);
            close(cleaner);
        }
        EXPECT_EQ(dir.entries(), expected);
    }
}

} // namespace
