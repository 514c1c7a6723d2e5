// Every command of the tool on a folder that a second user prepared and changes at the
// moment that hurts most (a preload hook plants links or swaps the folder when "pal" is
// opened): nothing outside the folder is read for that user or written, and the tool's
// findings stay those of a quiet folder. The tool runs as root, and as a user of its own.
#include "overlay_file/unprivileged.h"
#include "support/temp_dir.h"
#include "tools/folder_fixture.h"
#include "tools/hostile_fixture.h"
#include "tools/tool_process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using tessorin_test::as_other_user;
using tessorin_test::fifo;
using tessorin_test::HostileFolder;
using tessorin_test::is_root;
using tessorin_test::kOtherUser;
using tessorin_test::link_to;
using tessorin_test::planting;
using tessorin_test::read_file;
using tessorin_test::run;
using tessorin_test::saving_user;
using tessorin_test::ToolRun;
using tessorin_test::ToolSetting;
using tessorin_test::write_text;
using testing::HasSubstr;
using testing::Not;

// "@" the folder, "%" root's file beside it, "^" the folder that holds both.
std::string placed(std::string text, const HostileFolder &folder) {
    for (const auto &[mark, path] : {std::pair{'@', folder.path}, std::pair{'%', folder.victim},
                                     std::pair{'^', folder.dir.path()}}) {
        for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
            text.replace(at, 1, path);
            at += path.size();
        }
    }
    return text;
}

std::vector<std::string> placed(const std::vector<std::string> &words,
                                const HostileFolder &folder) {
    std::vector<std::string> result;
    for (const std::string &word : words) {
        result.push_back(placed(word, folder));
    }
    return result;
}

// A folder of root's beside the hostile one, with a bitmap and a key and no overlay.
std::string roots_folder(const HostileFolder &folder) {
    const std::string path = folder.dir.file("roots-folder");
    tessorin_test::make_overlay_folder(path, {});
    return path;
}

constexpr int kAnyStatus = -1;

struct Attack {
    const char *name;
    std::function<void(const HostileFolder &)> prepare; // as the second user
    std::vector<std::string> command;
    std::vector<std::string> plant; // the hook's settings; none: no hook
    int status;
    std::vector<std::string> said = {};   // on standard output or error
    std::vector<std::string> unsaid = {}; // on neither
    std::function<void(const HostileFolder &)> after = nullptr;
    bool unprivileged = false; // the tool runs as a user of its own, owner of root's file
    bool secret = false;       // root's file is a secret of another user's than the folder's
};

void without_overlay(const HostileFolder &f) {
    fs::remove(f.at("12x8_12x8"));
}

// An overlay file that a save in place left unfinished, with every mode bit its owner may set.
void unfinished_setuid(const HostileFolder &f) {
    std::vector<uint8_t> bytes = read_file(f.at("12x8_12x8"));
    std::copy_n("og2-", 4, bytes.begin());
    tessorin_test::write_file(f.at("12x8_12x8"), bytes);
    ASSERT_EQ(chmod(f.at("12x8_12x8").c_str(), 06777), 0);
}

TEST(ToolOtherUsersFolder, WritesNothingOutsideAndReadsNothingForThatUser) {
    const std::string token = "0123456789abcdef0123456789abcdef0123456789abcdef";
    const Attack attacks[] = {
        {"a link to root's file planted at the overlay's name when pal is opened",
         without_overlay,
         {"render", "@", "--target", "12x8", "--max", "12x8"},
         {"TESSORIN_PLANT_ON_OPEN=pal", "TESSORIN_PLANT_AT=@/12x8_12x8", "TESSORIN_PLANT_TO=%"},
         kAnyStatus,
         {},
         {"cache hit"}},
        {"the same, with the tool and the file's owner an ordinary user",
         [](const HostileFolder &f) {
             without_overlay(f);
             chmod(f.path.c_str(), 0777); // the hook plants as the tool's user
         },
         {"render", "@", "--target", "12x8", "--max", "12x8"},
         {"TESSORIN_PLANT_ON_OPEN=pal", "TESSORIN_PLANT_AT=@/12x8_12x8", "TESSORIN_PLANT_TO=%"},
         kAnyStatus,
         {},
         {"cache hit"},
         nullptr,
         true},
        {"the folder swapped for a link to root's folder when pal is opened",
         without_overlay,
         {"render", "@", "--target", "12x8", "--max", "12x8"},
         {"TESSORIN_PLANT_ON_OPEN=pal", "TESSORIN_SWAP_FOLDER=@",
          "TESSORIN_SWAP_TO=^/roots-folder"},
         0,
         {"overlay  @/12x8_12x8", "status   built now"},
         {},
         [](const HostileFolder &f) {
             EXPECT_EQ(tessorin_test::entries_of(f.dir.file("roots-folder")),
                       (std::vector<std::string>{"bmp", "pal"}));
             EXPECT_TRUE(fs::is_regular_file(f.path + ".moved/12x8_12x8"));
         }},
        {"an unfinished save of mode 06777 under the overlay's name",
         unfinished_setuid,
         {"render", "@", "--target", "12x8", "--max", "12x8"},
         {},
         0,
         {"status   built now"},
         {"cache hit"},
         [](const HostileFolder &f) {
             struct stat built {};
             ASSERT_EQ(lstat(f.at("12x8_12x8").c_str(), &built), 0);
             EXPECT_EQ(built.st_mode & 07000, 0u) << std::oct << built.st_mode;
             EXPECT_EQ(tessorin_test::run_tool({"check", f.path}).status, 0);
             if (is_root()) {
                 EXPECT_EQ(built.st_uid, kOtherUser) << "made by the folder's owner";
             }
         }},
        {"a link to root's file at preview's output",
         [](const HostileFolder &f) { link_to(f.victim, f.at("out.png")); },
         {"preview", "@/12x8_12x8", "@/out.png"},
         {},
         1,
         {"@/out.png: a symbolic link, not written through"},
         {},
         [](const HostileFolder &f) { EXPECT_TRUE(fs::is_symlink(f.at("out.png"))); }},
        {"a link to root's file at sample's output",
         [](const HostileFolder &f) { link_to(f.victim, f.at("out.png")); },
         {"sample", "@/out.png", "--size", "16x8"},
         {},
         1,
         {"@/out.png: a symbolic link, not written through"},
         {},
         [](const HostileFolder &f) { EXPECT_TRUE(fs::is_symlink(f.at("out.png"))); }},
        {"a FIFO given to import as its picture",
         [](const HostileFolder &f) { fifo(f.at("picture.png")); },
         {"import", "@/picture.png", "^/imported"},
         {},
         1,
         {"@/picture.png: not a regular file (a FIFO)"}},
        {"pal a link to root's secret",
         [](const HostileFolder &f) { link_to(f.victim, f.at("pal")); },
         {"check", "@"},
         {},
         kAnyStatus,
         {"@/pal: cannot be read: Permission denied"},
         {token},
         nullptr,
         false,
         true},
        {"bmp a link to root's bitmap",
         [](const HostileFolder &f) {
             without_overlay(f);
             link_to(f.dir.file("roots-folder/bmp"), f.at("bmp"));
         },
         {"render", "@", "--target", "12x8", "--max", "12x8"},
         {},
         1,
         {"result   -5"},
         {},
         [](const HostileFolder &f) { EXPECT_FALSE(fs::exists(f.at("12x8_12x8"))); },
         false,
         true},
        {"a folder that cannot be listed",
         [](const HostileFolder &f) {
             without_overlay(f);
             chmod(f.path.c_str(), 0333);
         },
         {"render", "@", "--target", "12x8", "--max", "12x8"},
         {},
         0,
         {"status   built now", "result   0"},
         {"cannot list"},
         nullptr,
         true},
    };
    for (const Attack &attack : attacks) {
        SCOPED_TRACE(attack.name);
        if ((attack.unprivileged || attack.secret) && !is_root()) {
            continue; // needs a second user
        }
        const HostileFolder folder;
        write_text(folder.victim, token);
        roots_folder(folder);
        chmod(folder.dir.file("roots-folder/bmp").c_str(), 0600);
        if (attack.unprivileged) {
            chown(folder.victim.c_str(), saving_user(), saving_user());
        }
        if (is_root()) {
            chown(folder.dir.path().c_str(), kOtherUser, kOtherUser); // may swap the folder
        }
        as_other_user([&] { attack.prepare(folder); });
        const ToolRun result = run(placed(attack.command, folder),
                                   attack.unprivileged ? static_cast<int>(saving_user()) : -1, 0,
                                   attack.plant.empty() ? std::vector<std::string>{}
                                                        : planting(placed(attack.plant, folder)));
        EXPECT_TRUE(result.exited) << result;
        if (attack.status != kAnyStatus) {
            EXPECT_EQ(result.status, attack.status) << result;
        }
        for (const std::string &text : attack.said) {
            EXPECT_THAT(result.out + result.err, HasSubstr(placed(text, folder))) << result;
        }
        for (const std::string &text : attack.unsaid) {
            EXPECT_THAT(result.out + result.err, Not(HasSubstr(placed(text, folder)))) << result;
        }
        const std::vector<uint8_t> victim = read_file(folder.victim);
        EXPECT_EQ(std::string(victim.begin(), victim.end()), token) << "root's file as it was";
        if (attack.after) {
            attack.after(folder);
        }
        chmod(folder.path.c_str(), 0755);
        chmod((folder.path + ".moved").c_str(), 0755);
    }
}

// A device node of root's, which the key file or the overlay's name links to: the tool looks
// at it and never opens it (an open of a pseudo-terminal master makes a new terminal, of a
// tape rewinds it), nor writes an overlay into it; inotify sees every open. The node is the
// null device's, which opens anywhere.
TEST(ToolOtherUsersFolder, NeverOpensADeviceThatAFileLinksTo) {
    if (!is_root()) {
        GTEST_SKIP() << "making a device node needs root";
    }
    const HostileFolder folder;
    const std::string device = folder.dir.file("device");
    ASSERT_EQ(mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, device.c_str(), IN_OPEN), 0);
    const auto opened = [&] {
        char events[4096];
        bool any = false;
        while (read(watch, events, sizeof events) > 0) {
            any = true;
        }
        return any;
    };
    if (const int probe = open(device.c_str(), O_RDWR | O_NOCTTY); probe >= 0) {
        close(probe);
    }
    if (!opened()) {
        close(watch);
        GTEST_SKIP() << "the temporary folder's file system opens no device (nodev)";
    }
    as_other_user([&] { link_to(device, folder.at("pal")); });
    for (const std::vector<std::string> &command :
         {std::vector<std::string>{"check", folder.path},
          {"render", folder.path, "--target", "10x8", "--max", "12x8"}}) {
        SCOPED_TRACE(command[0]);
        const ToolRun result = run(command);
        EXPECT_EQ(result.status, command[0] == "check" ? 4 : 0) << result;
        if (command[0] == "check") {
            EXPECT_THAT(result.out, HasSubstr(folder.at("pal") + ": not a regular file (a device)"))
                << result;
        }
        EXPECT_FALSE(opened()) << result;
    }
    // A link to the device planted at the overlay's name while the request builds: the
    // overlay is not written into the device.
    fs::remove(folder.at("12x8_12x8"));
    const ToolRun planted =
        run({"render", folder.path, "--target", "12x8", "--max", "12x8"}, -1, 0,
            planting({"TESSORIN_PLANT_ON_OPEN=pal", "TESSORIN_PLANT_AT=" + folder.at("12x8_12x8"),
                      "TESSORIN_PLANT_TO=" + device}));
    EXPECT_TRUE(fs::is_symlink(folder.at("12x8_12x8"))) << "the link was planted\n" << planted;
    EXPECT_FALSE(opened()) << planted;
    close(watch);
}

// Without /proc, or with an empty folder of another file system in its place, check says what
// it says with /proc, to the byte, render builds the same overlay, and --fix removes the same.
TEST(ToolOtherUsersFolder, SaysTheSameWithoutProc) {
    if (!is_root() || tessorin_test::kSanitized) {
        GTEST_SKIP() << "a mount namespace needs root; a sanitizer needs /proc";
    }
    ToolSetting probe;
    probe.proc = ToolSetting::unmounted;
    if (tessorin_test::run_tool_as(probe, {"--version"}).status == 126) {
        GTEST_SKIP() << "no mount namespace of its own here (a chroot's root is no mount point)";
    }
    for (const ToolSetting::Proc proc : {ToolSetting::unmounted, ToolSetting::not_procfs}) {
        SCOPED_TRACE(proc);
        const HostileFolder with;
        const HostileFolder without;
        for (const HostileFolder *folder : {&with, &without}) {
            fs::remove(folder->at("6x4_12x8"));
            std::vector<uint8_t> broken = read_file(folder->at("12x8_12x8"));
            broken.back() ^= 1; // a pixel that differs: removed by --fix
            tessorin_test::write_file(folder->at("12x8_12x8"), broken);
        }
        const auto in = [&](const HostileFolder &folder, ToolSetting::Proc setting,
                            const std::vector<std::string> &command) {
            ToolSetting run_setting;
            run_setting.proc = setting;
            const ToolRun result = tessorin_test::run_tool_as(run_setting, command);
            std::string text = result.out + result.err + std::to_string(result.status);
            for (auto at = text.find(folder.path); at != std::string::npos;
                 at = text.find(folder.path)) {
                text.replace(at, folder.path.size(), "@");
            }
            return text;
        };
        for (const auto &command : {std::vector<std::string>{"check", "@"},
                                    {"render", "@", "--target", "6x4", "--max", "12x8"},
                                    {"check", "@", "--fix"}}) {
            EXPECT_EQ(in(without, proc, placed(command, without)),
                      in(with, ToolSetting::kept, placed(command, with)));
        }
        EXPECT_EQ(tessorin_test::entries_of(without.path), tessorin_test::entries_of(with.path));
        EXPECT_EQ(read_file(without.at("6x4_12x8")), read_file(with.at("6x4_12x8")));
    }
}

// An overlay file's header that cannot match its name is an error found before anything is
// built, within an address space far smaller than the build would take; one that matches a
// size beyond what check builds is a warning saying so, and so is one whose build fails for
// want of memory.
TEST(ToolOtherUsersFolder, JudgesOverlaysOfAnySizeWithinBoundedMemory) {
    const HostileFolder folder;
    const std::vector<uint8_t> small = read_file(folder.at("6x4_12x8")); // 8 x 4 pixels
    as_other_user([&] {
        tessorin_test::write_file(folder.at("46340x46340_640x360"), small);
        std::vector<uint8_t> header(small.begin(), small.begin() + 78);
        header[6] = 0x00; // 49152 x 32768, little-endian: 12 and 8 pixels at steps of 2^-12
        header[7] = 0xC0;
        header[8] = 0x00;
        header[9] = 0x80;
        tessorin_test::sparse(folder.at("49152x32768_12x8"), header, 78 + 2ull * 49152 * 32768);
        header[6] = 0x00; // 4096 x 4096: 12 and 8 pixels at steps of 3 x 2^-10 and 2^-9
        header[7] = 0x10;
        header[8] = 0x00;
        header[9] = 0x10;
        tessorin_test::sparse(folder.at("4096x4096_12x8"), header, 78 + 2ull * 4096 * 4096);
    });
    const ToolRun check =
        run({"check", folder.path}, -1, tessorin_test::kSanitized ? 0 : tessorin_test::kGiB);
    EXPECT_EQ(check.status, 4) << check;
    EXPECT_THAT(check.out, HasSubstr("error    " + folder.at("46340x46340_640x360") +
                                     ": its header says 8 x 4 pixels, but the library builds "))
        << check;
    EXPECT_THAT(check.out, HasSubstr("warning  " + folder.at("49152x32768_12x8") +
                                     ": 49152 x 32768 pixels; not compared: more pixels than "
                                     "check builds to compare (at most 16777216, 4096 x 4096)"))
        << check;
    EXPECT_THAT(check.out, HasSubstr("error    " + folder.at("4096x4096_12x8") +
                                     ": its pixels differ from the overlay the library builds now"))
        << check;
    if (tessorin_test::kSanitized) {
        return; // a sanitizer's own allocator cannot be replaced
    }
    const ToolRun starved = run({"check", folder.path}, -1, 0,
                                {"LD_PRELOAD=" TESSORIN_MALLOC_LIMIT_HOOK_PATH,
                                 "TESSORIN_FAIL_ALLOCATIONS_ABOVE=16777216"});
    EXPECT_EQ(starved.status, 4) << starved;
    EXPECT_THAT(starved.out, HasSubstr("warning  " + folder.at("4096x4096_12x8") +
                                       ": 4096 x 4096 pixels; not compared: the library could "
                                       "not build it now"))
        << starved;
}

// A folder path that is another user's symbolic link: the commands that write or remove
// refuse it, naming the link and its owner, unless told to follow it; check only warns.
TEST(ToolOtherUsersFolder, RefusesAFolderThatIsAnotherUsersLinkUnlessTold) {
    if (!is_root()) {
        GTEST_SKIP() << "a link of another user needs root to make";
    }
    const HostileFolder folder;
    const std::string roots = roots_folder(folder);
    const std::string link = folder.dir.file("their-link");
    fs::create_symlink(roots, link);
    ASSERT_EQ(lchown(link.c_str(), kOtherUser, kOtherUser), 0);
    const std::string png = folder.dir.file("picture.png");
    ASSERT_EQ(run({"sample", png, "--size", "12x8"}).status, 0);
    const std::string refusal = ": a symbolic link owned by ";
    for (const auto &command : {std::vector<std::string>{"import", png, link},
                                {"render", link, "--target", "12x8", "--max", "12x8"},
                                {"check", link, "--fix"},
                                {"import", png, link + "/"}}) {
        SCOPED_TRACE(command[0]);
        const ToolRun refused = run(command);
        EXPECT_EQ(refused.status, 1) << refused;
        EXPECT_THAT(refused.err, HasSubstr(link)) << refused;
        EXPECT_THAT(refused.err, HasSubstr(refusal)) << refused;
        EXPECT_THAT(refused.err, HasSubstr("uid " + std::to_string(kOtherUser))) << refused;
    }
    EXPECT_EQ(tessorin_test::entries_of(roots), (std::vector<std::string>{"bmp", "pal"}));
    const ToolRun checked = run({"check", link});
    EXPECT_EQ(checked.status, 0) << checked;
    EXPECT_THAT(checked.err, HasSubstr("warning: " + link + refusal)) << checked;
    const ToolRun followed =
        run({"render", link, "--target", "12x8", "--max", "12x8", "--follow-links"});
    EXPECT_EQ(followed.status, 0) << followed;
    EXPECT_TRUE(fs::exists(roots + "/12x8_12x8"));
}

} // namespace
