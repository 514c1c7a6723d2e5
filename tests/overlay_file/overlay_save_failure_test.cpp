// overlay_save's failures: result 2, and nothing of the attempt left behind.
#include "tessorin.h"

#include "overlay_file/new_files.h"
#include "overlay_file/pattern_matrix.h"
#include "support/call_failure.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using tessorin_test::Call;
using tessorin_test::CallFailure;
using tessorin_test::NewFiles;
using tessorin_test::NewFilesMade;
using tessorin_test::PatternMatrix;
using tessorin_test::read_file;
using tessorin_test::TempDir;

TEST(OverlaySave, MissingFolderGivesTwoAndCreatesNothing) {
    TempDir dir;
    const PatternMatrix picture(2, 16);
    EXPECT_EQ(overlay_save(picture.get(), dir.file("missing/720x576_800x600").c_str()), 2);
    EXPECT_TRUE(dir.entries().empty());
}

// A device is written in place; /dev/full refuses every write.
TEST(OverlaySave, FullDeviceGivesTwo) {
    if (access("/dev/full", W_OK) != 0) {
        GTEST_SKIP() << "no /dev/full";
    }
    const PatternMatrix picture(2, 16);
    EXPECT_EQ(overlay_save(picture.get(), "/dev/full"), 2);
}

// Runs `failing_save` (which must give 2) with nothing under the name and, unless
// `with_nothing` is false, over an older regular file, and checks that the folder is left as
// it was: no temporary file, and the older file with its bytes and permission bits.
void expect_failed_save_changes_nothing(const std::function<int(const char *name)> &failing_save,
                                        bool with_nothing = true) {
    for (const bool replacing : {false, true}) {
        if (!replacing && !with_nothing) {
            continue;
        }
        SCOPED_TRACE(replacing ? "over an older file" : "with nothing under the name");
        TempDir dir;
        const std::string name = dir.file("720x576_800x600");
        const std::vector<uint8_t> older = {'o', 'l', 'd'};
        if (replacing) {
            tessorin_test::write_file(name, older);
            ASSERT_EQ(chmod(name.c_str(), 0604), 0);
        }
        const std::vector<std::string> before = dir.entries();

        EXPECT_EQ(failing_save(name.c_str()), 2);

        EXPECT_EQ(dir.entries(), before);
        if (replacing) {
            EXPECT_EQ(read_file(name), older);
            struct stat status {};
            ASSERT_EQ(stat(name.c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & 07777, 0604u);
        }
    }
}

struct Fault {
    const char *what;
    Call call;
    int error;
    int first; // the first failing call, counted from 0
    int count;
    bool with_nothing;            // false: the call is made only when an older file is replaced
    std::optional<NewFiles> only; // the way of making new files that has the call
};

void PrintTo(const Fault &f, std::ostream *out) {
    *out << f.what;
}

class OverlaySaveFault : public ::testing::TestWithParam<Fault> {};

TEST_P(OverlaySaveFault, GivesTwoAndLeavesTheFolderAsItWas) {
    const Fault &f = GetParam();
    // A fault of the unnamed file's later calls needs a kernel that makes the file.
    if (f.only == NewFiles::unnamed && f.call != Call::tmpfile) {
        const TempDir probe;
        if (const std::string missing = tessorin_test::no_unnamed_files(probe.path());
            !missing.empty()) {
            GTEST_SKIP() << missing;
        }
    }
    const PatternMatrix picture(2, 16);
    for (const NewFiles way : tessorin_test::kBothWays) {
        if (f.only.has_value() && *f.only != way) {
            continue;
        }
        SCOPED_TRACE(tessorin_test::describe(way));
        const NewFilesMade made(way);
        expect_failed_save_changes_nothing(
            [&](const char *name) {
                const CallFailure failure(f.call, f.error, f.first, f.count);
                const int result = overlay_save(picture.get(), name);
                EXPECT_GT(failure.calls(), f.first) << "the failing call was never made";
                return result;
            },
            f.with_nothing);
    }
}

constexpr int kEvery = CallFailure::kEvery;
constexpr int kNameTries = 16;
constexpr NewFiles kNamed = NewFiles::named;

INSTANTIATE_TEST_SUITE_P(
    Calls, OverlaySaveFault,
    ::testing::Values(
        Fault{"temporary file cannot be created", Call::openat, ENOSPC, 0, kEvery, true, kNamed},
        Fault{"every temporary name taken", Call::openat, EEXIST, 0, kEvery, true, kNamed},
        Fault{"permission bits cannot be copied", Call::fchmod, EPERM, 0, kEvery, false, {}},
        Fault{"header not written", Call::write, EIO, 0, 1, true, {}},
        Fault{"picture not written", Call::write, ENOSPC, 1, 1, true, {}},
        Fault{"file not synced", Call::fsync, EIO, 0, 1, true, {}},
        Fault{"file not renamed", Call::renameat, EIO, 0, 1, false, {}}));

// Whatever fails on the way of an unnamed file (a file system or kernel without them, a
// refused link through /proc) is mended by a named temporary: the save succeeds and leaves
// nothing else.
TEST(OverlaySave, UnnamedFileFailuresFallBackToANamedTemporary) {
    struct Case {
        const char *what;
        Call call;
        int error;
        int count;
    };
    const Case cases[] = {
        {"no unnamed files", Call::tmpfile, EOPNOTSUPP, kEvery},
        {"unnamed files refused as a kernel without them does", Call::tmpfile, EISDIR, kEvery},
        {"unnamed file refused", Call::tmpfile, EINVAL, kEvery},
        {"link through /proc refused", Call::linkat, EACCES, 1},
        {"no temporary name free to link", Call::linkat, EEXIST, kNameTries},
    };
    const PatternMatrix picture(2, 16);
    for (const Case &c : cases) {
        for (const bool replacing : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (replacing ? ", replacing" : ""));
            TempDir dir;
            // A kernel without unnamed files never links one through /proc.
            if (c.call == Call::linkat && !tessorin_test::no_unnamed_files(dir.path()).empty()) {
                continue;
            }
            const std::string name = dir.file("720x576_800x600");
            if (replacing) {
                tessorin_test::write_text(name, "old");
            } else if (c.call == Call::linkat && c.error == EEXIST) {
                continue; // a file that takes a free name needs no temporary name
            }
            {
                const CallFailure failure(c.call, c.error, 0, c.count);
                EXPECT_EQ(overlay_save(picture.get(), name.c_str()), 0);
            }
            EXPECT_TRUE(tessorin_test::holds_overlay_of(name, picture));
            EXPECT_EQ(dir.entries(), std::vector<std::string>{"720x576_800x600"});
        }
    }
}

// A signal handler installed without SA_RESTART makes a slow call fail with EINTR: the call
// is made again, and the save goes on as if nothing had happened.
TEST(OverlaySave, InterruptedCallsAreMadeAgain) {
    struct Case {
        Call call;
        NewFiles way;
    };
    const Case cases[] = {{Call::tmpfile, NewFiles::unnamed},
                          {Call::write, NewFiles::unnamed},
                          {Call::fsync, NewFiles::unnamed},
                          {Call::openat, NewFiles::named}};
    const PatternMatrix picture(2, 16);
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.call));
        TempDir dir;
        const std::string name = dir.file("720x576_800x600");
        tessorin_test::write_text(name, "old");
        const NewFilesMade made(c.way);
        int calls = 0;
        {
            const CallFailure interrupted(c.call, EINTR, 0, 3);
            ASSERT_EQ(overlay_save(picture.get(), name.c_str()), 0);
            calls = interrupted.calls();
        }
        EXPECT_GT(calls, 3);
        EXPECT_TRUE(tessorin_test::holds_overlay_of(name, picture));
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"720x576_800x600"});
    }
}

// An empty picture leaves nothing to write as the payload, which never counts as written.
TEST(OverlaySave, EmptyPictureGivesTwoAndLeavesTheFolderAsItWas) {
    uint8_t byte = 0;
    uint8_t *rows[] = {&byte};
    const matrix empty{0, 1, rows};
    expect_failed_save_changes_nothing(
        [&](const char *name) { return overlay_save(&empty, name); });
}

// The header holds 16 bits of each size; a file whose header held only the low bits would
// be read as another picture, so such a matrix is refused before anything is created.
TEST(OverlaySave, SizeTheHeaderCannotHoldGivesTwoAndLeavesTheFolderAsItWas) {
    struct Case {
        const char *what;
        uint32_t rows, bytes_per_row;
    };
    const Case cases[] = {{"65536 pixels wide", 1, 131072}, {"65536 rows", 65536, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const PatternMatrix picture(c.rows, c.bytes_per_row);
        expect_failed_save_changes_nothing(
            [&](const char *name) { return overlay_save(picture.get(), name); });
    }
}

} // namespace
