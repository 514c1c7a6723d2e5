// Saves that others make hard: concurrent writers of one name with a slowed link and rename,
// names, links and nodes that a second user planted, the kernel's rules for links and files
// in shared sticky folders, signals sent from elsewhere, a full file system without
// fallocate and a file-size limit. The saves run as an unprivileged user; cases that need a
// second user, a kernel setting or a mount are skipped where the test cannot be root.
#include "tessorin.h"

#include "folder/temp_name.h"
#include "overlay_file/new_files.h"
#include "overlay_file/pattern_matrix.h"
#include "overlay_file/unprivileged.h"
#include "support/bmp_file.h"
#include "support/call_failure.h"
#include "support/child_process.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sched.h>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tessorin_test {
namespace {

const char kName[] = "720x576_800x600";
const std::vector<uint8_t> kOld = {'o', 'l', 'd'};

// A case's faults, one "; "-ended clause each: empty when it passed, "skip: WHY" when this
// machine cannot set it up.
using Faults = std::string;

Faults fault_if(bool failed, const std::string &what) {
    return failed ? what + "; " : "";
}

bool is_skip(const Faults &faults) {
    return faults.rfind("skip: ", 0) == 0;
}

// Runs `body` in a child process as `user` under `mask`.
Faults as_user(uid_t user, const std::function<Faults()> &body, mode_t mask = 022) {
    return run_in_child(
        [&] {
            become(user);
            umask(mask);
            return body();
        },
        120);
}

Faults save_result(const PatternMatrix &picture, const std::string &name, int expected) {
    const int result = overlay_save(picture.get(), name.c_str());
    return fault_if(result != expected, "result " + std::to_string(result));
}

// Temporaries of `kName` in `folder`.
std::size_t temps_in(const std::string &folder) {
    std::size_t temps = 0;
    for (const std::string &entry : entries_of(folder)) {
        temps += tsr::temp_name_stem(entry.data(), entry.size()) == sizeof kName - 1;
    }
    return temps;
}

// A setting under /proc/sys/fs, set to `value` for the life of the object where this process
// may (as root) and given back afterwards; value() is what the kernel applies meanwhile.
class KernelSetting {
  public:
    KernelSetting(const std::string &name, const std::string &value)
        : file_("/proc/sys/fs/" + name), before_(read_text()) {
        if (is_root() && !before_.empty()) {
            write_text(file_, value);
        }
    }
    ~KernelSetting() {
        if (is_root() && !before_.empty()) {
            write_text(file_, before_);
        }
    }
    KernelSetting(const KernelSetting &) = delete;
    KernelSetting &operator=(const KernelSetting &) = delete;

    int value() const { return std::atoi(read_text().c_str()); }

  private:
    // Read by hand: a file under /proc tells no size beforehand.
    std::string read_text() const {
        char text[32] = {};
        const int fd = open(file_.c_str(), O_RDONLY | O_CLOEXEC);
        const ssize_t length = fd < 0 ? 0 : read(fd, text, sizeof text - 1);
        if (fd >= 0) {
            close(fd);
        }
        return length > 0 ? std::string(text, static_cast<std::size_t>(length)) : "";
    }

    std::string file_;
    std::string before_;
};

// A folder that every user may write, sticky, as /tmp is.
struct SharedFolder {
    TempDir dir;
    FolderMode mode{dir.path(), 01777};
    std::string name = dir.file(kName);
};

// `threads` writers at once, each saving `rounds` times, with every link and rename of a
// temporary a millisecond slow, as on slow flash. Processes instead of threads when asked.
Faults concurrent_saves(NewFiles way, bool processes) {
    const PatternMatrix picture(16, 256);
    TempDir dir;
    give(dir.path(), saving_user(), 0700);
    const std::string name = dir.file(kName);
    const int writers = 16;
    const int rounds = 10;
    Faults faults = as_user(saving_user(), [&] {
        const NewFilesMade made(way);
        const auto slow = [](int) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
        const BeforeCall slow_link(Call::linkat, slow);
        const BeforeCall slow_rename(Call::renameat, slow);
        std::atomic<int> failed{0};
        const auto save_rounds = [&] {
            for (int round = 0; round < rounds; ++round) {
                failed += overlay_save(picture.get(), name.c_str()) != 0;
            }
        };
        if (processes) {
            std::vector<std::unique_ptr<ChildProcess>> children;
            for (int i = 0; i < writers; ++i) {
                children.push_back(std::make_unique<ChildProcess>([&](ChildProcess &) {
                    save_rounds();
                    if (failed != 0) {
                        throw std::runtime_error("a save failed");
                    }
                }));
            }
            for (const auto &child : children) {
                const int status = child->wait();
                failed += !WIFEXITED(status) || WEXITSTATUS(status) != 0;
            }
        } else {
            std::barrier start(writers);
            std::vector<std::thread> threads;
            for (int i = 0; i < writers; ++i) {
                threads.emplace_back([&] {
                    start.arrive_and_wait();
                    save_rounds();
                });
            }
            for (std::thread &thread : threads) {
                thread.join();
            }
        }
        return fault_if(failed != 0, std::to_string(failed) + " writers failed");
    });
    return faults + fault_if(!holds_overlay_of(name, picture), "no whole overlay") +
           fault_if(entries_of(dir.path()) != std::vector<std::string>{kName}, "leftovers");
}

// Requests for one missing overlay from many threads at once, round after round, with the
// rename slowed: each must get 0 and the whole overlay.
Faults concurrent_requests(NewFiles way) {
    const ScopedEnv platform("MARDEL_MAX_RESOLUTION", "64x32");
    const int threads_count = 16;
    std::vector<std::unique_ptr<TempDir>> rounds;
    for (int round = 0; round < 5; ++round) {
        rounds.push_back(std::make_unique<TempDir>());
        write_bmp(rounds.back()->file("bmp"), varied_picture(64, 32));
        give(rounds.back()->path(), saving_user(), 0700);
    }
    Faults faults = as_user(saving_user(), [&] {
        const NewFilesMade made(way);
        const BeforeCall slow_rename(
            Call::renameat, [](int) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
        std::atomic<int> failed{0};
        for (const auto &dir : rounds) {
            std::barrier start(threads_count);
            std::vector<std::thread> threads;
            for (int i = 0; i < threads_count; ++i) {
                threads.emplace_back([&] {
                    char path[4096];
                    std::snprintf(path, sizeof path, "%s", dir->path().c_str());
                    uint32_t y = 0;
                    uint32_t x = 0;
                    start.arrive_and_wait();
                    failed += tessorin(path, 0, &y, &x, 32, 64) != 0;
                });
            }
            for (std::thread &thread : threads) {
                thread.join();
            }
        }
        return fault_if(failed != 0, std::to_string(failed) + " requests failed");
    });
    for (const auto &dir : rounds) {
        const std::vector<uint8_t> overlay = read_file(dir->file("64x32_64x32"));
        faults +=
            fault_if(overlay.size() != kOverlayHeaderBytes + 64 * 32 * 2, "no whole overlay") +
            fault_if(dir->entries() != std::vector<std::string>{"64x32_64x32", "bmp"}, "leftovers");
    }
    return faults;
}

// The other user fills every name of the slot form, and a few that look random, with
// links to this user's file and with FIFOs: the save goes on and leaves them all alone.
Faults planted_names() {
    const SharedFolder shared;
    const std::string victim = shared.dir.file("victim");
    write_file(victim, kOld);
    give(victim, saving_user(), 0600);
    as_user(kOtherUser, [&] {
        for (int slot = 0; slot < 8; ++slot) {
            const std::string planted =
                shared.dir.file("." + std::string(kName) + "." + std::to_string(slot) + ".tmp");
            slot % 2 == 0 ? symlink(victim.c_str(), planted.c_str())
                          : mkfifo(planted.c_str(), 0666);
        }
        for (const char *random : {"000000000000", "0123456789ab", "ffffffffffff"}) {
            symlink(victim.c_str(),
                    shared.dir.file("." + std::string(kName) + "." + random + ".tmp").c_str());
        }
        return Faults();
    });
    const std::vector<std::string> before = shared.dir.entries();
    const PatternMatrix picture(2, 16);
    Faults faults = as_user(saving_user(), [&] { return save_result(picture, shared.name, 0); });
    std::vector<std::string> expected = before;
    expected.insert(std::upper_bound(expected.begin(), expected.end(), kName), kName);
    return faults + fault_if(shared.dir.entries() != expected, "planted names changed") +
           fault_if(read_file(victim) != kOld, "the linked file changed");
}

// A hard link that the other user made, at a temporary name (of the slot form, which saves
// clean up), to a file of this user's whose mode this user may not open: the cleaner
// neither opens nor changes it.
Faults planted_hard_link() {
    const SharedFolder shared;
    const std::string own = shared.dir.file("own");
    write_file(own, kOld);
    give(own, saving_user(), 0066);
    const std::string link = shared.dir.file("." + std::string(kName) + ".0.tmp");
    Faults faults = as_user(kOtherUser, [&] {
        return fault_if(::link(own.c_str(), link.c_str()) != 0,
                        std::string("link: ") + std::strerror(errno));
    });
    if (!faults.empty()) {
        return "skip: the other user may not link the file here: " + faults;
    }
    const PatternMatrix picture(2, 16);
    faults = as_user(saving_user(), [&] { return save_result(picture, shared.name, 0); });
    struct stat status {};
    stat(own.c_str(), &status);
    return faults + fault_if((status.st_mode & 07777) != 0066, "its mode changed") +
           fault_if(read_file(own) != kOld, "its bytes changed") +
           fault_if(access(link.c_str(), F_OK) != 0, "the link is gone");
}

// Under the umask 0777 the file is made with no bits at all and every later save keeps them,
// however many writers judge each other's temporaries at the same time.
Faults final_mode_under_full_umask(NewFiles way) {
    const PatternMatrix picture(16, 256);
    TempDir dir;
    give(dir.path(), saving_user(), 0700);
    const std::string name = dir.file(kName);
    Faults faults = as_user(
        saving_user(),
        [&] {
            const NewFilesMade made(way);
            std::atomic<int> failed{0};
            std::vector<std::thread> threads;
            for (int i = 0; i < 8; ++i) {
                threads.emplace_back([&] {
                    for (int round = 0; round < 10; ++round) {
                        failed += overlay_save(picture.get(), name.c_str()) != 0;
                    }
                });
            }
            for (std::thread &thread : threads) {
                thread.join();
            }
            return fault_if(failed != 0, std::to_string(failed) + " saves failed");
        },
        0777);
    struct stat status {};
    stat(name.c_str(), &status);
    return faults + fault_if((status.st_mode & 07777) != 0, "mode not 0000") +
           fault_if(entries_of(dir.path()) != std::vector<std::string>{kName}, "leftovers");
}

// The other user's link in a shared sticky folder to a file of the saver's (in a folder of
// mode 0500, which forces a write in place where the link is followed). The saver's own
// open would not follow it under protected_symlinks, so the save does not either.
Faults others_link(uid_t saver) {
    const KernelSetting setting("protected_symlinks", "1");
    const SharedFolder shared;
    TempDir own;
    const std::string file = own.file("overlay");
    write_file(file, kOld);
    give(file, saver, 0600);
    give(own.path(), saver, 0500);
    as_user(kOtherUser, [&] {
        symlink(file.c_str(), shared.name.c_str());
        return Faults();
    });
    const PatternMatrix picture(2, 16);
    const bool refused = setting.value() != 0;
    Faults faults =
        as_user(saver, [&] { return save_result(picture, shared.name, refused ? 2 : 0); });
    chmod(own.path().c_str(), 0700);
    return faults + fault_if(refused && read_file(file) != kOld, "the linked file changed") +
           fault_if(!refused && !holds_overlay_of(file, picture), "the linked file not saved");
}

// The other user's regular file, or FIFO with a reader, under the name in a shared sticky
// folder: it cannot be replaced, and the open in place obeys protected_regular or
// protected_fifos as the saver's own open would.
Faults others_node(bool fifo) {
    const KernelSetting setting(fifo ? "protected_fifos" : "protected_regular", "1");
    const SharedFolder shared;
    if (fifo) {
        mkfifo(shared.name.c_str(), 0666);
    } else {
        write_file(shared.name, kOld);
    }
    give(shared.name, kOtherUser, 0666);
    const int reader = fifo ? open(shared.name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    const PatternMatrix picture(2, 16);
    const bool refused = setting.value() != 0;
    Faults faults =
        as_user(saving_user(), [&] { return save_result(picture, shared.name, refused ? 2 : 0); });
    if (fifo) {
        char byte = 0;
        faults += fault_if(refused && read(reader, &byte, 1) > 0, "the FIFO got bytes");
        close(reader);
    } else {
        faults += fault_if(refused && read_file(shared.name) != kOld, "the file changed") +
                  fault_if(!refused && !holds_overlay_of(shared.name, picture), "not saved");
    }
    return faults;
}

// A SIGPIPE sent to the process with kill() while a save writes into a FIFO is not the save's:
// it reaches the caller's handler, or ends the process at the default disposition.
Faults sent_pipe_signal(bool handled) {
    TempDir dir;
    const std::string name = dir.file(kName);
    mkfifo(name.c_str(), 0666);
    give(dir.path(), saving_user(), 0700);
    give(name, saving_user(), 0666);
    const int reader = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const PatternMatrix picture(2, 16);
    static volatile sig_atomic_t caught = 0;
    const Faults answer = as_user(saving_user(), [&] {
        caught = 0;
        if (handled) {
            signal(SIGPIPE, [](int) { caught = caught + 1; });
        }
        Faults faults;
        {
            const BeforeCall sender(Call::write, [](int n) {
                if (n == 0) {
                    kill(getpid(), SIGPIPE);
                }
            });
            faults = save_result(picture, name, 0);
        }
        return faults +
               fault_if(caught != 1, "the handler ran " + std::to_string(caught) + " times");
    });
    close(reader);
    return handled ? answer
                   : fault_if(answer != "child killed by signal " + std::to_string(SIGPIPE),
                              "the process lived on: " + answer);
}

// Mounts a fresh ext2 file system of `kib` KiB (which has no fallocate) on `point` in a mount
// namespace of this child process; "" or why it cannot.
std::string mount_ext2(const std::string &image, const std::string &point, int kib) {
    if (!is_root() || unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return "no mount namespace of its own (needs root)";
    }
    const std::string commands =
        "truncate -s " + std::to_string(kib) + "K " + image + " && mkfs.ext2 -q -F " + image +
        " >/dev/null 2>&1 && mount -o loop " + image + " " + point + " 2>/dev/null";
    return std::system(commands.c_str()) == 0 ? "" : "cannot mount a loop ext2 image";
}

// Fills the file system of `folder` to the last block.
void fill_up(const std::string &folder) {
    const int fd = open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const std::vector<char> chunk(1024, 'f');
    while (fd >= 0 && write(fd, chunk.data(), chunk.size()) > 0) {
    }
    close(fd);
}

// The name holds the old bytes, or a file that requests build again: an unfinished save.
Faults old_or_no_overlay(const std::string &name) {
    const std::vector<uint8_t> bytes = read_file(name);
    const bool unfinished =
        bytes.size() >= tsr::kOverlayMagicBytes &&
        std::memcmp(bytes.data(), tsr::kUnfinishedMagic, tsr::kOverlayMagicBytes) == 0;
    return fault_if(bytes != kOld && !unfinished, "a cut file that reads as an overlay");
}

// A save of 64 KiB on a full ext2: in a folder of mode 0500 (in place) and in an ordinary one.
Faults full_ext2(bool in_place) {
    TempDir dir;
    give(dir.path(), saving_user(), 0700);
    const std::string point = dir.file("mnt");
    mkdir(point.c_str(), 0755);
    return run_in_child(
        [&]() -> Faults {
            if (const std::string problem = mount_ext2(dir.file("image"), point, 1024);
                !problem.empty()) {
                return "skip: " + problem;
            }
            const std::string folder = point + "/ovl";
            const std::string name = folder + "/" + kName;
            mkdir(folder.c_str(), 0700);
            write_file(name, kOld);
            give(name, saving_user(), 0644);
            give(folder, saving_user(), in_place ? 0500 : 0700);
            fill_up(point);
            const PatternMatrix picture(64, 1024);
            Faults faults = as_user(saving_user(), [&] { return save_result(picture, name, 2); });
            faults += in_place ? old_or_no_overlay(name)
                               : fault_if(read_file(name) != kOld, "the old file changed");
            chmod(folder.c_str(), 0700);
            faults += fault_if(temps_in(folder) != 0, "leftovers");
            umount(point.c_str());
            return faults;
        },
        120);
}

// A save past RLIMIT_FSIZE with SIGXFSZ at its default disposition returns 2 and the caller
// lives on.
Faults file_size_limit(NewFiles way, bool in_place) {
    TempDir dir;
    const std::string name = dir.file(kName);
    write_file(name, kOld);
    give(name, saving_user(), 0644);
    give(dir.path(), saving_user(), in_place ? 0500 : 0700);
    const PatternMatrix picture(64, 1024);
    Faults faults = as_user(saving_user(), [&] {
        const NewFilesMade made(way);
        signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{16384, 16384};
        setrlimit(RLIMIT_FSIZE, &limit);
        return save_result(picture, name, 2);
    });
    chmod(dir.path().c_str(), 0700);
    return faults +
           (in_place ? old_or_no_overlay(name)
                     : fault_if(read_file(name) != kOld, "the old file changed")) +
           fault_if(temps_in(dir.path()) != 0, "leftovers");
}

struct HostileCase {
    const char *name;
    bool second_user; // needs a second user, so root
    std::function<Faults()> run;
};

void PrintTo(const HostileCase &c, std::ostream *out) {
    *out << c.name;
}

const HostileCase kCases[] = {
    {"SavesFromThreadsUnnamed", false, [] { return concurrent_saves(NewFiles::unnamed, false); }},
    {"SavesFromThreadsNamed", false, [] { return concurrent_saves(NewFiles::named, false); }},
    {"SavesFromProcessesUnnamed", false, [] { return concurrent_saves(NewFiles::unnamed, true); }},
    {"SavesFromProcessesNamed", false, [] { return concurrent_saves(NewFiles::named, true); }},
    {"RequestsFromThreadsUnnamed", false, [] { return concurrent_requests(NewFiles::unnamed); }},
    {"RequestsFromThreadsNamed", false, [] { return concurrent_requests(NewFiles::named); }},
    {"PlantedNames", true, planted_names},
    {"PlantedHardLink", true, planted_hard_link},
    {"FinalModeUnderFullUmaskUnnamed", false,
     [] { return final_mode_under_full_umask(NewFiles::unnamed); }},
    {"FinalModeUnderFullUmaskNamed", false,
     [] { return final_mode_under_full_umask(NewFiles::named); }},
    {"OthersLinkAsUser", true, [] { return others_link(saving_user()); }},
    {"OthersLinkAsRoot", true, [] { return others_link(0); }},
    {"OthersRegularFile", true, [] { return others_node(false); }},
    {"OthersFifo", true, [] { return others_node(true); }},
    {"SentPipeSignalHandled", false, [] { return sent_pipe_signal(true); }},
    {"SentPipeSignalDefault", false, [] { return sent_pipe_signal(false); }},
    {"FullExt2InPlace", false, [] { return full_ext2(true); }},
    {"FullExt2Replaced", false, [] { return full_ext2(false); }},
    {"FileSizeLimitUnnamed", false, [] { return file_size_limit(NewFiles::unnamed, false); }},
    {"FileSizeLimitNamed", false, [] { return file_size_limit(NewFiles::named, false); }},
    {"FileSizeLimitInPlace", false, [] { return file_size_limit(NewFiles::unnamed, true); }},
};

class OverlaySaveHostile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(OverlaySaveHostile, SavesAndTouchesNothingElse) {
    const HostileCase &c = GetParam();
    if (c.second_user && !is_root()) {
        GTEST_SKIP() << "needs a second user: run as root";
    }
    const Faults faults = c.run();
    if (is_skip(faults)) {
        GTEST_SKIP() << faults;
    }
    EXPECT_EQ(faults, "");
}

INSTANTIATE_TEST_SUITE_P(Cases, OverlaySaveHostile, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace tessorin_test
