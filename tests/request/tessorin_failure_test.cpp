// tessorin's failures: each result with its message and what the caller finds afterwards.
#include "request/request_fixture.h"
#include "request/save_failure.h"
#include "support/call_failure.h"

#include <cerrno>
#include <climits>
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

// Forming a name fails only on an error of snprintf itself, which a test can bring about
// only at the symbol boundary. The overlay's name is left out: it is formed from the
// directory copy, whose length is bounded by its buffer, and four numbers, so its length is
// known to fit an int and the compiler drops the check of its result.
TEST_F(RequestFailure, NameThatCannotBeFormedGivesItsResult) {
    write_bitmap(dir.path());
    struct Case {
        int failing_call;
        int result;
        const char *message;
    };
    const Case cases[] = {
        {0, -2, "Could not give the palette a name\n"},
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

struct SaveCase {
    const char *what;
    bool written_then_failed; // the save writes the whole file and still reports 2
    int unlink_error;         // 0: the removal is real; else it fails with this error
    bool file_left;
    bool removal_logged;
};

void PrintTo(const SaveCase &c, std::ostream *out) { *out << c.what; }

class RequestSaveFailure : public RequestTest, public ::testing::WithParamInterface<SaveCase> {};

// The folder's name holds conversions, which must reach the log as text.
TEST_P(RequestSaveFailure, GivesMinusSixAndRemovesTheFile) {
    const SaveCase &c = GetParam();
    const std::string folder = dir.file("%s%d%%");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    write_bitmap(folder);
    const std::string name = folder + "/720x576_800x600";

    int result = 0;
    {
        std::optional<SaveFailure> reported;
        std::optional<CallFailure> sync;
        if (c.written_then_failed) {
            reported.emplace();
        } else {
            sync.emplace(Call::fsync, EIO);
        }
        std::optional<CallFailure> removal;
        if (c.unlink_error != 0) {
            removal.emplace(Call::unlink, c.unlink_error);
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
    }
    EXPECT_EQ(entries_of(folder), files);
}

INSTANTIATE_TEST_SUITE_P(
    Saves, RequestSaveFailure,
    ::testing::Values(SaveCase{"reported after writing: file removed", true, 0, false, false},
                      SaveCase{"removal refused", true, EACCES, true, true},
                      SaveCase{"removal finds nothing", true, ENOENT, true, false},
                      SaveCase{"writing fails: no file to remove", false, 0, false, false}));

} // namespace
} // namespace tessorin_test
