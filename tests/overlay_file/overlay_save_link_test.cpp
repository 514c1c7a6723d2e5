// Symbolic links under the name: a link's target is replaced whole or not at all, and a
// dangling link is refused.
#include "tessorin.h"

#include "overlay_file/pattern_matrix.h"
#include "support/call_failure.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using tessorin_test::Call;
using tessorin_test::CallFailure;
using tessorin_test::holds_overlay_of;
using tessorin_test::PatternMatrix;
using tessorin_test::read_file;
using tessorin_test::TempDir;

const char kName[] = "720x576_800x600";

std::string link_text(const std::string &link) {
    char text[4096];
    const ssize_t length = readlink(link.c_str(), text, sizeof text);
    return length < 0 ? std::string("(not a link)")
                      : std::string(text, static_cast<std::size_t>(length));
}

// Stops the test at a failed step of building its fixture.
void require(bool done, const std::string &step) {
    if (!done) {
        throw std::runtime_error(step + ": " + std::strerror(errno));
    }
}

// A folder with the name as a link to "targets/a", which is a link to "b" when `chain`,
// and "targets/b" (or "targets/a") a regular file of three bytes with mode 0640.
struct LinkedName {
    TempDir dir;
    std::string name = dir.file(kName);
    std::string target;
    std::vector<std::string> targets_entries;

    explicit LinkedName(bool chain) {
        const std::string targets = dir.file("targets");
        require(mkdir(targets.c_str(), 0755) == 0, "mkdir " + targets);
        target = targets + (chain ? "/b" : "/a");
        tessorin_test::write_text(target, "old");
        require(chmod(target.c_str(), 0640) == 0, "chmod " + target);
        if (chain) {
            require(symlink("b", (targets + "/a").c_str()) == 0, "symlink " + targets + "/a");
        }
        require(symlink("targets/a", name.c_str()) == 0, "symlink " + name);
        targets_entries =
            chain ? std::vector<std::string>{"a", "b"} : std::vector<std::string>{"a"};
    }

    // The links as they were, and no temporary file beside the name or the target.
    void expect_links_and_folders_kept() const {
        EXPECT_EQ(link_text(name), "targets/a");
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{kName, "targets"}));
        EXPECT_EQ(tessorin_test::entries_of(dir.file("targets")), targets_entries);
    }
};

TEST(OverlaySaveLink, ReplacesTheFinalTargetWholeAndKeepsTheLinks) {
    const PatternMatrix picture(2, 16);
    for (const bool chain : {false, true}) {
        SCOPED_TRACE(chain ? "a chain of two links" : "one link");
        const LinkedName linked(chain);

        ASSERT_EQ(overlay_save(picture.get(), linked.name.c_str()), 0);

        EXPECT_TRUE(holds_overlay_of(linked.target, picture));
        struct stat status {};
        ASSERT_EQ(lstat(linked.target.c_str(), &status), 0);
        EXPECT_TRUE(S_ISREG(status.st_mode));
        EXPECT_EQ(status.st_mode & 07777, 0640u);
        linked.expect_links_and_folders_kept();
    }
}

// A failure at any step of writing leaves the old target whole.
TEST(OverlaySaveLink, FailureLeavesTheLinkAndTheTargetUnchanged) {
    const PatternMatrix picture(2, 16);
    for (const Call call : {Call::write, Call::fsync, Call::renameat}) {
        SCOPED_TRACE(static_cast<int>(call));
        const LinkedName linked(false);
        {
            const CallFailure failure(call, EIO, 0, 1);
            EXPECT_EQ(overlay_save(picture.get(), linked.name.c_str()), 2);
        }
        EXPECT_EQ(read_file(linked.target), (std::vector<uint8_t>{'o', 'l', 'd'}));
        linked.expect_links_and_folders_kept();
    }
}

// Creating the target of a dangling link would put a file wherever the link points.
TEST(OverlaySaveLink, DanglingLinkIsRefusedAndLeftAsItIs) {
    TempDir dir;
    TempDir outside;
    const std::string name = dir.file(kName);
    const std::string victim = outside.file("victim");
    ASSERT_EQ(symlink(victim.c_str(), name.c_str()), 0);
    const PatternMatrix picture(2, 16);

    EXPECT_EQ(overlay_save(picture.get(), name.c_str()), 2);

    EXPECT_EQ(link_text(name), victim);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{kName});
    EXPECT_TRUE(outside.entries().empty());
}

} // namespace
