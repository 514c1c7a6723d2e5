// tessorin's failures: each result with its message and what the caller finds afterwards.
#include "overlay_file/new_files.h"
#include "request/request_fixture.h"
#include "support/call_failure.h"
#include "support/deep_folder.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace tessorin_test {
namespace {

using Log = std::vector<LogEntry>;

const char kCannotScale[] = "Could not scale the overlay\n";
const char kCannotSave[] = "Could not save the overlay\n";

using RequestFailure = RequestTest;

TEST_F(RequestFailure, MissingPathGivesMinusOneWithoutAskingThePlatform) {
    write_text(dir.file("file"), "x");
    const std::string unqueryable[] = {
        dir.file("missing"),
        dir.file("file/below"),                   // a regular file as a folder
        dir.file(std::string(NAME_MAX + 1, 'n')), // a name too long
    };
    for (const std::string &folder : unqueryable) {
        SCOPED_TRACE(folder);
        log.clear();
        EXPECT_EQ(request(folder), -1);
        EXPECT_EQ(log.entries(), Log{error("Could not find the overlay\n")});
        EXPECT_TRUE(buffer_unchanged());
        EXPECT_EQ(pos_y, 300u);
        EXPECT_EQ(pos_x, 100u);
        EXPECT_EQ(platform.calls(), 0);
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"file"});
    }
}

// The file stands in for an overlay file: the buffer already names it.
TEST_F(RequestFailure, PathThatIsNoFolderGivesZeroAndChangesNothing) {
    write_bitmap(dir.path());
    const std::vector<uint8_t> bitmap = read_file(dir.file("bmp"));

    EXPECT_EQ(request(dir.file("bmp")), 0);

    EXPECT_TRUE(log.entries().empty());
    EXPECT_TRUE(buffer_unchanged());
    EXPECT_EQ(pos_y, 300u);
    EXPECT_EQ(pos_x, 100u);
    EXPECT_EQ(platform.calls(), 0);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"bmp"});
    EXPECT_EQ(read_file(dir.file("bmp")), bitmap);
}

const char kCannotNamePalette[] = "Could not give the palette a name\n";
const char kCannotNameOverlay[] = "Could not give the overlay a name\n";

// An error of snprintf itself can be brought about only at the symbol boundary. The
// overlay's name is left out: it is formed from the directory copy, whose length is bounded
// by its buffer, and four numbers, so the compiler knows that its length is never negative
// and drops that part of the check; a name too long for it is tested below.
TEST_F(RequestFailure, NameThatCannotBeFormedGivesItsResult) {
    write_bitmap(dir.path());
    struct Case {
        int failing_call;
        int result;
        const char *message;
    };
    const Case cases[] = {
        {0, -2, kCannotNamePalette},
        {1, -3, "Could not find the bitmap\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        log.clear();
        pos_y = 300;
        pos_x = 100;
        int result = 0;
        {
            const CallFailure failure(Call::snprintf, EOVERFLOW, c.failing_call, 1);
            result = request(dir.path());
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(log.entries(), Log{error(c.message)});
        EXPECT_TRUE(buffer_unchanged());
        EXPECT_EQ(pos_y, 288u);
        EXPECT_EQ(pos_x, 90u);
        EXPECT_TRUE(scale.calls().empty());
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"bmp"});
    }
}

// A name cut to fit its buffer would name another file: two targets would share one cut
// overlay name, a name without the maximum resolution would outlive a change of it, and
// "DIR/" is the folder itself. Each of those is a name that cannot be formed. The folders'
// paths are as long as 4095 characters, the longest that the system can query.
TEST_F(RequestFailure, NameThatDoesNotFitItsBufferGivesItsResult) {
    struct Case {
        std::size_t folder_length;
        int result;
        const char *message; // nullptr: no failure
    };
    const Case cases[] = {
        {4079, 0, nullptr},             // "DIR/720x576_800x600" is 4095 characters
        {4080, -4, kCannotNameOverlay}, // the last digit would be cut
        {4090, -4, kCannotNameOverlay}, // "DIR/720x": one name for both targets
        {4091, -4, kCannotNameOverlay}, // "DIR/pal" and "DIR/bmp" still fit
        {4092, -2, kCannotNamePalette}, // "DIR/pal" is one character too long
        {4094, -2, kCannotNamePalette}, // the overlay's name would be "DIR/", the folder
        {4095, -2, kCannotNamePalette},
    };
    struct Target {
        uint32_t width, height;
        const char *name;
    };
    const Target targets[] = {{720, 576, "720x576_800x600"}, {720, 480, "720x480_800x600"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "a folder of " << c.folder_length << " characters");
        const TempDir base;
        const std::string folder = make_deep_folder(base.path(), c.folder_length);
        const std::size_t scales_before = scale.calls().size();
        if (c.result == 0) {
            write_bitmap(folder);
        }
        std::vector<std::string> built;
        for (const Target &t : targets) {
            SCOPED_TRACE(t.name);
            log.clear();
            pos_y = 300;
            pos_x = 100;

            EXPECT_EQ(request(folder, t.width, t.height), c.result);

            EXPECT_EQ(pos_y, 300u * t.height / 600);
            EXPECT_EQ(pos_x, 90u);
            if (c.message == nullptr) {
                EXPECT_TRUE(log.entries().empty());
                EXPECT_EQ(buffer(), folder + "/" + t.name);
                built.push_back(t.name);
                continue;
            }
            EXPECT_EQ(log.entries(), Log{error(c.message)});
            if (c.result == -2) {
                EXPECT_TRUE(buffer_unchanged());
            }
            EXPECT_EQ(scale.calls().size(), scales_before);
        }
        if (c.result == 0) {
            built.push_back("bmp");
            std::sort(built.begin(), built.end());
        }
        EXPECT_EQ(entries_of(folder), built);
    }
}

TEST_F(RequestFailure, UnusableBitmapGivesMinusFiveAndCreatesNoFile) {
    struct Case {
        const char *what;
        std::vector<std::string> files; // in the folder before the request
    };
    const Case cases[] = {{"missing", {}}, {"not a bitmap", {"bmp"}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        for (const std::string &name : c.files) {
            write_text(folder.file(name), "not a bitmap at all, but text of some length");
        }
        log.clear();
        pos_y = 300;
        pos_x = 100;

        EXPECT_EQ(request(folder.path()), -5);

        EXPECT_EQ(log.entries(), Log{error(kCannotScale)});
        EXPECT_EQ(buffer(), folder.file("720x576_800x600"));
        EXPECT_EQ(pos_y, 288u);
        EXPECT_EQ(pos_x, 90u);
        EXPECT_EQ(folder.entries(), c.files);
    }
}

// Without a maximum resolution the point cannot be rescaled: the request ends before it is.
TEST_F(RequestFailure, ZeroMaximumGivesMinusFiveAndChangesNothing) {
    write_bitmap(dir.path());
    struct Case {
        const char *what;
        bool writes;
        int width, height;
    };
    const Case cases[] = {
        {"platform writes nothing", false, 0, 0},
        {"width 0", true, 0, 600},
        {"height 0", true, 800, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.writes) {
            platform.report(c.width, c.height);
        } else {
            platform.write_nothing();
        }
        log.clear();

        EXPECT_EQ(request(dir.path()), -5);

        EXPECT_EQ(log.entries(), Log{error(kCannotScale)});
        EXPECT_TRUE(buffer_unchanged());
        EXPECT_EQ(pos_y, 300u);
        EXPECT_EQ(pos_x, 100u);
        EXPECT_TRUE(scale.calls().empty());
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"bmp"});
    }
}

// An empty target gives an infinite step, whose empty picture the scaler refuses.
TEST_F(RequestFailure, ZeroTargetGivesMinusFiveAndWritesNothing) {
    write_bitmap(dir.path());
    struct Case {
        uint32_t width, height;
        const char *name;
    };
    const Case cases[] = {{0, 576, "0x576_800x600"}, {720, 0, "720x0_800x600"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        pos_y = 300;
        pos_x = 100;

        EXPECT_EQ(request(dir.path(), c.width, c.height), -5);

        EXPECT_EQ(log.entries(), Log{error(kCannotScale)});
        EXPECT_EQ(buffer(), dir.file(c.name));
        EXPECT_EQ(pos_y, c.height == 0 ? 0u : 288u);
        EXPECT_EQ(pos_x, c.width == 0 ? 0u : 90u);
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"bmp"});
    }
}

// Whatever appears under the name while the request builds (another caller's overlay, a
// FIFO without a reader, a link to a private file) is another caller's answer: the request
// publishes its file only while nothing stands there, so it writes through nothing, waits
// on nothing, and answers 0 as for a cache hit.
TEST_F(RequestFailure, WhatAppearsWhileItBuildsIsTheAnswer) {
    enum class Appears { overlay, fifo, link };
    const std::vector<uint8_t> theirs = {'t', 'h', 'e', 'i', 'r', 's'};
    for (const tessorin_test::NewFiles way : tessorin_test::kBothWays) {
        for (const Appears appears : {Appears::overlay, Appears::fifo, Appears::link}) {
            SCOPED_TRACE(testing::Message()
                         << tessorin_test::describe(way) << ", case " << static_cast<int>(appears));
            TempDir folder;
            write_bitmap(folder.path());
            const std::string name = folder.file("720x576_800x600");
            const std::string private_file = dir.file("private");
            write_file(private_file, theirs);
            log.clear();
            int result = 0;
            {
                const tessorin_test::NewFilesMade made(way);
                const BeforeCall appear(Call::linkat, [&](int n) {
                    if (n != 0) {
                        return;
                    }
                    if (appears == Appears::overlay) {
                        write_file(name, theirs);
                    } else if (appears == Appears::fifo) {
                        mkfifo(name.c_str(), 0644);
                    } else {
                        symlink(private_file.c_str(), name.c_str());
                    }
                });
                result = request(folder.path());
            }
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(log.entries().empty());
            EXPECT_EQ(folder.entries(), (std::vector<std::string>{"720x576_800x600", "bmp"}));
            struct stat status {};
            ASSERT_EQ(lstat(name.c_str(), &status), 0);
            EXPECT_EQ(S_ISFIFO(status.st_mode), appears == Appears::fifo);
            EXPECT_EQ(S_ISLNK(status.st_mode), appears == Appears::link);
            EXPECT_EQ(read_file(private_file), theirs);
            if (appears == Appears::overlay) {
                EXPECT_EQ(read_file(name), theirs);
            }
        }
    }
}

// A save that fails with nothing of its own under the name removes nothing: not when the
// new file cannot be synced, and not a dangling link, which is refused.
TEST_F(RequestFailure, FailedSaveRemovesNothingItDidNotWrite) {
    enum class Before { nothing, dangling_link };
    struct Case {
        const char *what;
        Before before;
    };
    const Case cases[] = {{"sync fails", Before::nothing},
                          {"dangling link", Before::dangling_link}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        write_bitmap(folder.path());
        const std::string name = folder.file("720x576_800x600");
        if (c.before == Before::dangling_link) {
            ASSERT_EQ(symlink("missing", name.c_str()), 0);
        }
        const std::vector<std::string> before = folder.entries();
        log.clear();
        int result = 0;
        {
            std::optional<CallFailure> sync;
            if (c.before == Before::nothing) {
                sync.emplace(Call::fsync, EIO);
            }
            result = request(folder.path());
        }

        EXPECT_EQ(result, -6);
        EXPECT_EQ(log.entries(), Log{error(kCannotSave)});
        EXPECT_EQ(folder.entries(), before);
        if (c.before == Before::dangling_link) {
            char target[16] = {};
            EXPECT_EQ(readlink(name.c_str(), target, sizeof target - 1), 7);
            EXPECT_STREQ(target, "missing");
        }
    }
}

struct SaveCase {
    const char *what;
    int unlink_error; // 0: the removal is real; else it fails with this error
    bool file_left;
    bool removal_logged;
};

void PrintTo(const SaveCase &c, std::ostream *out) {
    *out << c.what;
}

class RequestSaveFailure : public RequestTest, public ::testing::WithParamInterface<SaveCase> {};

// An unfinished save stands under the name in a folder that refuses a new file: the request
// writes it in place, and a write that fails there leaves part of the overlay, which the
// save removes; the request logs a removal that failed. The folder's name holds
// conversions, which must reach the log as text.
TEST_P(RequestSaveFailure, RemovesThePartialFileItWroteInPlace) {
    const SaveCase &c = GetParam();
    const std::string folder = dir.file("%s%d%%");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    write_bitmap(folder);
    const std::string name = folder + "/720x576_800x600";

    int result = 0;
    {
        write_text(name, std::string(tsr::kUnfinishedMagic) + std::string(200, 'x'));
        const CallFailure unnamed_refused(Call::tmpfile, EACCES);
        const CallFailure named_refused(Call::openat, EACCES);
        const CallFailure picture(Call::write, EIO, 1, 1); // the mark goes, the rows fail
        std::optional<CallFailure> removal;
        if (c.unlink_error != 0) {
            removal.emplace(Call::unlinkat, c.unlink_error);
        }
        result = request(folder);
    }

    EXPECT_EQ(result, -6);
    Log expected = {error(kCannotSave)};
    if (c.removal_logged) {
        expected.push_back(
            error("Could not remove " + name + ": " + std::strerror(c.unlink_error) + "\n"));
    }
    EXPECT_EQ(log.entries(), expected);
    EXPECT_EQ(buffer(), name);
    EXPECT_EQ(pos_y, 288u);
    EXPECT_EQ(pos_x, 90u);
    std::vector<std::string> files = {"bmp"};
    if (c.file_left) {
        files.insert(files.begin(), "720x576_800x600");
        struct stat status {};
        ASSERT_EQ(lstat(name.c_str(), &status), 0);
        EXPECT_TRUE(S_ISREG(status.st_mode));
    }
    EXPECT_EQ(entries_of(folder), files);
}

INSTANTIATE_TEST_SUITE_P(Saves, RequestSaveFailure,
                         ::testing::Values(SaveCase{"file removed", 0, false, false},
                                           SaveCase{"removal refused", EACCES, true, true},
                                           SaveCase{"removal finds nothing", ENOENT, true, false}));

} // namespace
} // namespace tessorin_test
