// The tool on overlay folders that a second user prepared and may change while it runs:
// links, loops, FIFOs and unreadable files under the folder's names, names that are escape
// sequences, huge sparse files, and a folder swapped for a link between check and removal.
// The tool runs as root, as authors and build machines run it, and as a user of its own
// where permissions matter; every run has a time limit, so a wait on a FIFO fails.
#include "overlay_file/unprivileged.h"
#include "support/temp_dir.h"
#include "tools/folder_fixture.h"
#include "tools/hostile_fixture.h"
#include "tools/tool_process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using tessorin_test::as_other_user;
using tessorin_test::fifo;
using tessorin_test::HostileFolder;
using tessorin_test::is_root;
using tessorin_test::kGiB;
using tessorin_test::kOtherUser;
using tessorin_test::kSanitized;
using tessorin_test::link_to;
using tessorin_test::read_file;
using tessorin_test::run;
using tessorin_test::saving_user;
using tessorin_test::sparse;
using tessorin_test::TempDir;
using tessorin_test::ToolRun;
using tessorin_test::ToolSetting;
using tessorin_test::write_text;
using testing::HasSubstr;
using testing::Not;

struct Case {
    const char *name;
    std::function<void(const HostileFolder &)> prepare; // as the second user
    std::vector<std::string> command;                   // "@" stands for the folder
    int status;                                         // the exit status expected
    std::vector<std::string> said;                      // on standard output ("@": the folder)
    bool unprivileged = false;                          // the tool runs as a user of its own
    uint64_t limit = 0;                                 // its address space
};

std::string with_folder(std::string text, const std::string &folder) {
    for (auto at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1)) {
        text.replace(at, 1, folder);
        at += folder.size() - 1;
    }
    return text;
}

// The other overlay file, which every case leaves as it is.
const std::string kOk = "ok       @/6x4_12x8: 8 x 4 pixels, as the library builds it now";

TEST(ToolHostileFolder, ReportsEveryEntryWithItsReasonAndNeverWaits) {
    const Case cases[] = {
        {"a link to nothing under an overlay name",
         [](const HostileFolder &f) { link_to("nowhere", f.at("12x8_12x8")); },
         {"check", "@"},
         4,
         {"error    @/12x8_12x8: a symbolic link to nothing: requests find no overlay there and "
          "cannot save one (-6)",
          kOk}},
        {"a loop of links under an overlay name",
         [](const HostileFolder &f) { link_to("12x8_12x8", f.at("12x8_12x8")); },
         {"check", "@"},
         4,
         {"error    @/12x8_12x8: a loop of symbolic links: requests find no overlay there", kOk}},
        {"a FIFO under an overlay name",
         [](const HostileFolder &f) { fifo(f.at("12x8_12x8")); },
         {"check", "@"},
         4,
         {"error    @/12x8_12x8: not a regular file (a FIFO); requests serve it as it is", kOk}},
        {"a FIFO as the key file",
         [](const HostileFolder &f) { fifo(f.at("pal")); },
         {"check", "@"},
         4, // the overlay files, built with a key, then differ
         {"warning  @/pal: not a regular file (a FIFO): no key"}},
        {"a link to a FIFO as the bitmap",
         [](const HostileFolder &f) {
             fifo(f.at("fifo"));
             link_to("fifo", f.at("bmp"));
         },
         {"check", "@"},
         4,
         {"error    @/bmp: not a regular file (a FIFO)"}},
        {"an overlay file that the tool's user cannot read",
         [](const HostileFolder &f) { chmod(f.at("12x8_12x8").c_str(), 0); },
         {"check", "@"},
         4,
         {"error    @/12x8_12x8: Permission denied", kOk},
         true},
        {"info on a FIFO",
         [](const HostileFolder &f) { fifo(f.at("12x8_12x8")); },
         {"info", "@/12x8_12x8"},
         1,
         {}},
        {"preview of a FIFO",
         [](const HostileFolder &f) { fifo(f.at("12x8_12x8")); },
         {"preview", "@/12x8_12x8", "@/../out.png"},
         1,
         {}},
        {"render serving a FIFO",
         [](const HostileFolder &f) { fifo(f.at("12x8_12x8")); },
         {"render", "@", "--target", "12x8", "--max", "12x8"},
         1,
         {"status   already there"}},
        {"a sparse 6 GiB key file",
         [](const HostileFolder &f) {
             sparse(f.at("pal"), {'8', '0', '8', '0', '8', '0'}, 6 * kGiB);
         },
         {"check", "@"},
         0,
         {"ok       @/pal: key 808080"},
         false,
         kSanitized ? 0 : kGiB},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const HostileFolder folder;
        as_other_user([&] { c.prepare(folder); });
        std::vector<std::string> command;
        for (const std::string &word : c.command) {
            command.push_back(with_folder(word, folder.path));
        }
        const ToolRun result =
            run(command, c.unprivileged ? static_cast<int>(saving_user()) : -1, c.limit);
        EXPECT_TRUE(result.exited) << "killed: it waited, or crashed\n" << result;
        EXPECT_EQ(result.status, c.status) << result;
        for (const std::string &line : c.said) {
            EXPECT_THAT(result.out, HasSubstr(with_folder(line, folder.path))) << result;
        }
    }
}

// An overlay file of 65534 x 65534 pixels, 8 GiB of holes: info counts its pixels a chunk
// at a time, preview refuses it, and check judges it without reading it whole.
TEST(ToolHostileFolder, ReadsAnOverlayOfEightGiBInBoundedMemory) {
    if (kSanitized) {
        GTEST_SKIP() << "a sanitizer's shadow memory does not fit the limit";
    }
    const HostileFolder folder;
    const std::vector<uint8_t> header = read_file(folder.at("12x8_12x8"));
    std::vector<uint8_t> start(header.begin(), header.begin() + 78);
    start[6] = 0xFE; // width and height 65534, little-endian
    start[7] = 0xFF;
    start[8] = 0xFE;
    start[9] = 0xFF;
    as_other_user([&] { sparse(folder.at("12x8_12x8"), start, 78 + 2ull * 65534 * 65534); });
    const uint64_t limit = kGiB;
    const ToolRun info = run({"info", folder.at("12x8_12x8")}, -1, limit);
    EXPECT_EQ(info.status, 0) << info;
    EXPECT_THAT(info.out, HasSubstr("transparent  0 of 4294705156 pixels")) << info;
    const ToolRun preview =
        run({"preview", folder.at("12x8_12x8"), folder.dir.file("out.png")}, -1, limit);
    EXPECT_EQ(preview.status, 1) << preview;
    EXPECT_THAT(preview.err, HasSubstr("65534 x 65534 pixels, more than preview converts"))
        << preview;
    const ToolRun check = run({"check", folder.path}, -1, limit);
    EXPECT_EQ(check.status, 4) << check;
    EXPECT_THAT(check.out, HasSubstr("its header says 65534 x 65534 pixels")) << check;
}

// --fix removes links, loops and FIFOs under overlay names as entries of the folder, and
// what a link leads to stays.
TEST(ToolHostileFolder, FixRemovesTheEntriesItFoundAndNothingTheyLeadTo) {
    const HostileFolder folder;
    as_other_user([&] {
        link_to("nowhere", folder.at("12x8_12x8"));
        link_to("10x8_12x8", folder.at("10x8_12x8"));
        fifo(folder.at("9x8_12x8"));
    });
    link_to(folder.victim, folder.at("8x8_12x8")); // a link to root's file, served as it is
    const ToolRun fixed = run({"check", folder.path, "--fix"});
    EXPECT_EQ(fixed.status, 0) << fixed;
    EXPECT_EQ(tessorin_test::entries_of(folder.path),
              (std::vector<std::string>{"6x4_12x8", "bmp", "pal"}))
        << fixed;
    EXPECT_EQ(read_file(folder.victim).size(), 11u);
}

// The folder swapped for a link to another folder just before the first removal, by the
// second user, who owns the folder's parent: the removal stays in the folder that was checked.
TEST(ToolHostileFolder, FixRemovesNothingOutsideTheFolderItChecked) {
    const HostileFolder folder;
    if (is_root()) {
        chown(folder.dir.path().c_str(), kOtherUser, kOtherUser);
    }
    const std::string other = folder.dir.file("roots-folder");
    tessorin_test::make_overlay_folder(other, {"12x8"});
    as_other_user([&] { fifo(folder.at("12x8_12x8")); });
    const ToolRun fixed = run({"check", folder.path, "--fix"}, -1, 0,
                              tessorin_test::planting({"TESSORIN_SWAP_FOLDER=" + folder.path,
                                                       "TESSORIN_SWAP_TO=" + other}));
    EXPECT_TRUE(fs::is_symlink(folder.path)) << "the swap took place\n" << fixed;
    EXPECT_EQ(tessorin_test::entries_of(other),
              (std::vector<std::string>{"12x8_12x8", "bmp", "pal"}))
        << fixed;
    EXPECT_EQ(tessorin_test::entries_of(folder.path + ".moved"),
              (std::vector<std::string>{"6x4_12x8", "bmp", "pal"}))
        << fixed;
}

// import as root into a folder where the second user planted links to root's files and
// FIFOs under the names of temporaries: it writes through none, never waits, and a loop
// under an overlay name does not stop it.
TEST(ToolHostileFolder, ImportWritesThroughNoPlantedLinkAndWaitsOnNoFifo) {
    const HostileFolder folder;
    const std::string png = folder.dir.file("picture.png");
    ASSERT_EQ(run({"sample", png}).status, 0);
    as_other_user([&] {
        link_to(folder.victim, folder.at("bmp.tmp"));
        link_to(folder.victim, folder.at("pal.tmp"));
        link_to(folder.victim, folder.at("bmp"));
        fifo(folder.at(".bmp.tmp"));
        link_to("12x8_12x8", folder.at("12x8_12x8"));
    });
    const ToolRun imported = run({"import", png, folder.path, "--key", "auto"});
    EXPECT_TRUE(imported.exited) << imported;
    EXPECT_EQ(imported.status, 0) << imported;
    EXPECT_EQ(read_file(folder.victim).size(), 11u) << "root's file is as it was";
    EXPECT_FALSE(fs::is_symlink(folder.at("bmp")));
    EXPECT_FALSE(fs::is_symlink(folder.at("pal")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder.at("12x8_12x8"))));
    EXPECT_FALSE(fs::exists(folder.at("6x4_12x8")));
}

// Folder names that are escape sequences, bells, carriage returns, newlines, line separators
// and direction overrides reach the terminal escaped, in findings, messages, errors and the
// paths of files written alike.
TEST(ToolHostileFolder, NoControlCharacterOfANameReachesTheTerminal) {
    const TempDir dir;
    const std::string hostile =
        dir.file("x\x1b]0;title\a\r\nok       \x1b[2J\xc2\x9b\xff\xe2\x80\xa8ok \xe2\x80\xae");
    tessorin_test::make_overlay_folder(hostile, {"12x8"});
    write_text(hostile + "/pal", "80\r\x1b[2J");
    const std::string shown =
        dir.path() + "/x\\x1b]0;title\\x07\\r\\nok       \\x1b[2J\\xc2\\x9b\\xff\\u2028ok \\u202E";
    const std::vector<std::vector<std::string>> commands = {
        {"check", hostile},
        {"check", hostile + "/missing"},
        {"info", hostile + "/12x8_12x8"},
        {"render", hostile, "--target", "12x8", "--max", "12x8"},
        {"preview", hostile + "/12x8_12x8", hostile + "/out.png"},
        {"sample", hostile + "/sample.png", "--size", "16x8"},
    };
    for (const auto &command : commands) {
        SCOPED_TRACE(command[0]);
        const ToolRun result = run(command);
        EXPECT_THAT(result.out + result.err, HasSubstr(shown)) << result;
        for (const std::string &text : {result.out, result.err}) {
            for (const char c : text) {
                const auto byte = static_cast<unsigned char>(c);
                EXPECT_TRUE(c == '\n' || (byte >= 0x20 && byte != 0x7f && byte < 0x80))
                    << "byte " << int{byte} << " in\n"
                    << result;
            }
        }
    }
}

} // namespace
