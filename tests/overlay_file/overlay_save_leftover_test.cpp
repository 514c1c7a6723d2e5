// Temporary files of writers that died: the next save of the same name removes them, and
// never one that a live writer still holds.
#include "tessorin.h"

#include "overlay_file/new_files.h"
#include "overlay_file/pattern_matrix.h"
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
using tessorin_test::TempDir;

const char kName[] = "720x576_800x600";
const char kOtherName[] = "640x480_800x600";

std::string temp_of(const std::string &name, int slot) {
    return "." + name + "." + std::to_string(slot) + ".tmp";
}

// The temporary files for `name` in `folder`: ".<name>.<digit>.tmp".
std::vector<std::string> temps_of(const std::string &folder, const std::string &name) {
    std::vector<std::string> temps;
    for (const std::string &entry : tessorin_test::entries_of(folder)) {
        if (entry.size() == name.size() + 7 && entry.rfind("." + name + ".", 0) == 0 &&
            std::isdigit(static_cast<unsigned char>(entry[name.size() + 2])) &&
            entry.compare(entry.size() - 4, 4, ".tmp") == 0) {
            temps.push_back(entry);
        }
    }
    return temps;
}

// A real writer of `name`, stopped where its temporary file stands under its temporary name
// and locked: while it writes a named temporary, or just before it renames the unnamed file
// it has linked. The test kills it there.
class StoppedWriter {
  public:
    StoppedWriter(NewFiles way, const std::string &name, const PatternMatrix &picture,
                  uid_t user = geteuid(), mode_t mask = 022)
        : writer_([&, way, user, mask](ChildProcess &self) {
              tessorin_test::become(user);
              umask(mask);
              const NewFilesMade made(way);
              const BeforeCall stop(way == NewFiles::named ? Call::fsync : Call::renameat,
                                    [&](int) {
                                        self.signal_parent();
                                        pause();
                                    });
              overlay_save(picture.get(), name.c_str());
          }) {
        stopped_ = writer_.await_signal(30);
    }
    bool stopped() const { return stopped_; }
    void kill() { writer_.kill_now(); }

  private:
    ChildProcess writer_;
    bool stopped_ = false;
};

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
        ASSERT_EQ(left, std::vector<std::string>{temp_of(kName, 0)});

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

// A dead writer's leftover of this user goes whatever its mode, in a folder that may be
// searched but not listed too. Mode 0 is what a writer killed before it gave its temporary
// owner read and write leaves under a umask that takes both away.
TEST(OverlaySaveLeftovers, OwnLeftoverGoesUnderAnyModeAndFolder) {
    struct Case {
        mode_t file_mode, folder_mode;
    };
    const Case cases[] = {{0600, 0700}, {0400, 0700}, {0200, 0700}, {0000, 0700},
                          {0600, 0300}, {0200, 0300}, {0000, 0300}};
    const PatternMatrix picture(2, 16);
    const uid_t user = tessorin_test::saving_user();
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::oct << "leftover " << c.file_mode << ", folder " << c.folder_mode);
        TempDir dir;
        tessorin_test::give(dir.path(), user, 0700);
        const std::string leftover = dir.file(temp_of(kName, 0));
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
        EXPECT_EQ(dir.entries(), std::vector<std::string>{kName});
    }
}

// Another user's leftover can be judged only when its mode lets this user open it, which
// the temporary's mode allows only where the finished file would: a private one stays, in
// its slot, until its owner saves again.
TEST(OverlaySaveLeftovers, AnotherUsersLeftoverGoesWhenItCanBeOpened) {
    if (!tessorin_test::is_root()) {
        GTEST_SKIP() << "needs two users";
    }
    struct Case {
        const char *what;
        mode_t umask;
        bool removed_by_other;
    };
    const Case cases[] = {{"readable by others", 022, true}, {"private", 077, false}};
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
            EXPECT_EQ(temps_of(dir.path(), kName).size(), c.removed_by_other ? 0u : 1u);

            ASSERT_EQ(save_as(tessorin_test::saving_user(), name), "0");
            EXPECT_EQ(dir.entries(), std::vector<std::string>{kName});
        }
    }
}

// Only regular files under the temporary names whose lock is free are removed; one locked
// through another open file of this process is a live writer's.
TEST(OverlaySaveLeftovers, KeepsEverythingElse) {
    for (const NewFiles way : kBothWays) {
        SCOPED_TRACE(describe(way));
        TempDir dir;
        const std::string dead = temp_of(kName, 0);
        const std::string held = temp_of(kName, 1);
        const std::vector<std::string> kept_files = {
            held,
            temp_of(kOtherName, 0),               // another name's
            temp_of(kName, 8),                    // no slot of the writer's
            "." + std::string(kName) + ".00.tmp", // two digits
            std::string(kName) + ".0.tmp",        // no leading dot
            "." + std::string(kName) + ".0.tmp2",
        };
        for (const std::string &file : kept_files) {
            tessorin_test::write_text(dir.file(file), "x");
        }
        tessorin_test::write_text(dir.file(dead), "x");
        ASSERT_EQ(symlink(dead.c_str(), dir.file(temp_of(kName, 2)).c_str()), 0);
        ASSERT_EQ(mkfifo(dir.file(temp_of(kName, 3)).c_str(), 0644), 0);
        ASSERT_EQ(mkdir(dir.file(temp_of(kName, 4)).c_str(), 0755), 0);
        const int holder = open(dir.file(held).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(holder, 0);
        ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
        // The writer's own temporary takes the first free slot, and is gone afterwards.
        std::vector<std::string> expected = dir.entries();
        expected.erase(std::find(expected.begin(), expected.end(), dead));
        expected.push_back(kName);
        std::sort(expected.begin(), expected.end());
        const PatternMatrix picture(2, 16);
        const NewFilesMade made(way);

        ASSERT_EQ(overlay_save(picture.get(), dir.file(kName).c_str()), 0);
        close(holder);

        EXPECT_EQ(dir.entries(), expected);
    }
}

// Temporaries that live writers hold take their slots; a save takes a free one, and where
// none is free it fails without touching anything.
TEST(OverlaySaveLeftovers, LiveWritersSlotsAreLeftToThem) {
    const PatternMatrix picture(2, 16);
    for (const NewFiles way : kBothWays) {
        for (const int held : {3, 8}) {
            SCOPED_TRACE(testing::Message() << describe(way) << ", " << held << " slots held");
            TempDir dir;
            const std::string name = dir.file(kName);
            tessorin_test::write_text(name, "old");
            std::vector<int> holders;
            for (int slot = 0; slot < held; ++slot) {
                const std::string temp = dir.file(temp_of(kName, slot));
                tessorin_test::write_text(temp, "x");
                holders.push_back(open(temp.c_str(), O_RDONLY | O_CLOEXEC));
                ASSERT_EQ(flock(holders.back(), LOCK_EX | LOCK_NB), 0);
            }
            const std::vector<std::string> before = dir.entries();
            const NewFilesMade made(way);

            const int result = overlay_save(picture.get(), name.c_str());

            for (const int holder : holders) {
                close(holder);
            }
            EXPECT_EQ(dir.entries(), before);
            if (held < 8) {
                EXPECT_EQ(result, 0);
                EXPECT_TRUE(holds_overlay_of(name, picture));
            } else {
                EXPECT_EQ(result, 2);
                EXPECT_EQ(tessorin_test::read_file(name), (std::vector<uint8_t>{'o', 'l', 'd'}));
            }
        }
    }
}

// A cleaner may take a new temporary for a dead writer's in the moment between its
// creation and its writer's lock. The writer must then not use it: it takes another slot.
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
        const std::string taken = temp_of(kName, 0);
        int cleaner = -1;
        {
            // The folder holds no temporary before, so the first flock is the writer's.
            const BeforeCall clean(Call::flock, [&](int n) {
                if (n != 0) {
                    return;
                }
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
