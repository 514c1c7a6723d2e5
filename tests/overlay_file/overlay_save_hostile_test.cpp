// Saves and requests that others make hard: concurrent writers and requests of one name, an
// unfinished save rebuilt by many requests or locked by another user, names, links and nodes
// that a second user planted before a save or while a request built, another user's opens
// and locks of temporaries, the kernel's rules for links and files in shared sticky folders,
// signals sent from elsewhere or pending, full file systems and file-size limits, no /proc,
// special mode bits and links to devices. The saves run as an unprivileged user; cases that
// need a second user, a kernel setting or a mount are skipped where the test cannot be root.
#include "tessorin.h"

#include "folder/temp_name.h"
#include "overlay_file/new_files.h"
#include "overlay_file/pattern_matrix.h"
#include "overlay_file/stopped_writer.h"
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
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sched.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/inotify.h>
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

// Runs `body` in a child process as `user` under `mask`, stopped after `seconds`.
Faults as_user(uid_t user, const std::function<Faults()> &body, mode_t mask = 022,
               unsigned seconds = 120) {
    return run_in_child(
        [&] {
            become(user);
            umask(mask);
            return body();
        },
        seconds);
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

// The kernel's settings are the machine's: cases of test processes that ctest runs at once
// change them one at a time, under a lock on a file that all of them share, held while any
// setting of this process is changed.
class SettingsLock {
  public:
    SettingsLock() {
        if (holders_++ == 0) {
            fd_ = open("/tmp/tessorin-kernel-settings.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            flock(fd_, LOCK_EX);
        }
    }
    ~SettingsLock() {
        if (--holders_ == 0) {
            close(fd_);
        }
    }
    SettingsLock(const SettingsLock &) = delete;
    SettingsLock &operator=(const SettingsLock &) = delete;

  private:
    static inline int holders_ = 0;
    static inline int fd_ = -1;
};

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

    SettingsLock lock_;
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

// Gives this child process a mount namespace of its own; "" or why it cannot.
std::string own_mounts() {
    if (!is_root() || unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return "no mount namespace of its own (needs root, and a root that is a mount point, "
               "which a chroot's is not)";
    }
    return "";
}

// Mounts a fresh file system of type `type` (ext2 has no fallocate) and `kib` KiB on `point`
// in a mount namespace of this child process; "" or why it cannot.
std::string mount_image(const std::string &type, const std::string &image, const std::string &point,
                        int kib) {
    if (const std::string problem = own_mounts(); !problem.empty()) {
        return problem;
    }
    if (std::system(("command -v mkfs." + type + " >/dev/null 2>&1").c_str()) != 0) {
        return "no mkfs." + type;
    }
    const std::string commands = "truncate -s " + std::to_string(kib) + "K " + image + " && mkfs." +
                                 type + " -q -F " + image + " >/dev/null 2>&1 && mount -o loop " +
                                 image + " " + point + " 2>/dev/null";
    return std::system(commands.c_str()) == 0 ? "" : "cannot mount a loop " + type + " image";
}

// Fills the file system of `folder` to the last block.
void fill_up(const std::string &folder) {
    const int fd = open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const std::vector<char> chunk(1024, 'f');
    while (fd >= 0 && write(fd, chunk.data(), chunk.size()) > 0) {
    }
    close(fd);
}

// Whether `bytes` begin with the mark of an unfinished save.
bool begins_unfinished(const std::vector<uint8_t> &bytes) {
    return bytes.size() >= tsr::kOverlayMagicBytes &&
           std::memcmp(bytes.data(), tsr::kUnfinishedMagic, tsr::kOverlayMagicBytes) == 0;
}

// The name holds the old bytes, or a file that requests build again: an unfinished save.
Faults old_or_no_overlay(const std::string &name) {
    const std::vector<uint8_t> bytes = read_file(name);
    return fault_if(bytes != kOld && !begins_unfinished(bytes),
                    "a cut file that reads as an overlay");
}

// Runs `body` with a folder of mode 0700 on a fresh file system of type `type` and `kib` KiB,
// mounted in a child process for the body's life.
Faults on_image(const std::string &type, int kib,
                const std::function<Faults(const std::string &folder)> &body) {
    TempDir dir;
    give(dir.path(), saving_user(), 0700);
    const std::string point = dir.file("mnt");
    mkdir(point.c_str(), 0755);
    return run_in_child(
        [&]() -> Faults {
            if (const std::string problem = mount_image(type, dir.file("image"), point, kib);
                !problem.empty()) {
                return "skip: " + problem;
            }
            const std::string folder = point + "/ovl";
            mkdir(folder.c_str(), 0700);
            const Faults faults = body(folder);
            chmod(folder.c_str(), 0700);
            umount(point.c_str());
            return faults;
        },
        120);
}

// A save of 64 KiB on a full ext2: in a folder of mode 0500 (in place) and in an ordinary one.
Faults full_ext2(bool in_place) {
    return on_image("ext2", 1024, [&](const std::string &folder) {
        const std::string name = folder + "/" + kName;
        write_file(name, kOld);
        give(name, saving_user(), 0644);
        give(folder, saving_user(), in_place ? 0500 : 0700);
        fill_up(folder + "/..");
        const PatternMatrix picture(64, 1024);
        Faults faults = as_user(saving_user(), [&] { return save_result(picture, name, 2); });
        faults += in_place ? old_or_no_overlay(name)
                           : fault_if(read_file(name) != kOld, "the old file changed");
        chmod(folder.c_str(), 0700);
        return faults + fault_if(temps_in(folder) != 0, "leftovers");
    });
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

// A process of the other user that runs `act` each time the saver pokes it, with the byte
// the poke sends, and answers with what `act` found: a second user that acts at a chosen
// moment of a save.
class Attacker {
  public:
    explicit Attacker(std::function<Faults(char what)> act)
        : pipes_(), child_([this, act](ChildProcess &) {
              become(kOtherUser);
              char what = 0;
              while (read(pipes_.go[0], &what, 1) == 1) {
                  // A leading byte marks the answer, even an empty one; one pipe write each.
                  const std::string answer = ("=" + act(what)).substr(0, PIPE_BUF);
                  if (write(pipes_.done[1], answer.data(), answer.size()) < 0) {
                      return;
                  }
              }
          }) {}

    // Runs `act` in the other user's process, from any process forked after this one. The
    // attacker sees this process's memory as it was when the attacker was made.
    Faults poke(char what = 0) const {
        char answer[PIPE_BUF];
        if (write(pipes_.go[1], &what, 1) != 1) {
            return "the attacker is gone; ";
        }
        const ssize_t length = read(pipes_.done[0], answer, sizeof answer);
        return length > 0 ? std::string(answer + 1, static_cast<std::size_t>(length - 1))
                          : "the attacker is gone; ";
    }

  private:
    struct Pipes {
        int go[2] = {-1, -1};
        int done[2] = {-1, -1};
        Pipes() {
            if (pipe2(go, O_CLOEXEC) != 0 || pipe2(done, O_CLOEXEC) != 0) {
                throw std::runtime_error("pipe failed");
            }
        }
        ~Pipes() {
            for (const int fd : {go[0], go[1], done[0], done[1]}) {
                close(fd);
            }
        }
        Pipes(const Pipes &) = delete;
        Pipes &operator=(const Pipes &) = delete;
    };
    Pipes pipes_;
    ChildProcess child_;
};

// Requests scale to this size, which names their overlay kRequestName.
const char kMaxResolution[] = "64x32";
const char kRequestName[] = "64x32_64x32";

// A request for the overlay of the bitmap in `folder`; its result.
int request(const std::string &folder) {
    char path[4096];
    std::snprintf(path, sizeof path, "%s", folder.c_str());
    uint32_t y = 0;
    uint32_t x = 0;
    return tessorin(path, 0, &y, &x, 32, 64);
}

Faults request_result(const std::string &folder, int expected) {
    const int result = request(folder);
    return fault_if(result != expected, "request result " + std::to_string(result));
}

// The overlay that a request builds from `picture` (with the key `key`, if any) where nothing
// stands in its way.
std::vector<uint8_t> reference_overlay(const Picture &picture, const std::string &key = "") {
    const ScopedEnv platform("MARDEL_MAX_RESOLUTION", kMaxResolution);
    const TempDir dir;
    write_bmp(dir.file("bmp"), picture);
    if (!key.empty()) {
        write_text(dir.file("pal"), key);
    }
    return request(dir.path()) == 0 ? read_file(dir.file(kRequestName)) : std::vector<uint8_t>();
}

// An unfinished save of the request's overlay in `dir`, next to the bitmap of `picture`,
// given to `owner` with `mode`; its bytes.
std::vector<uint8_t> plant_unfinished(const TempDir &dir, const Picture &picture, uid_t owner,
                                      mode_t mode) {
    write_bmp(dir.file("bmp"), picture);
    std::vector<uint8_t> bytes(100, 'x');
    std::memcpy(bytes.data(), tsr::kUnfinishedMagic, tsr::kOverlayMagicBytes);
    write_file(dir.file(kRequestName), bytes);
    give(dir.file(kRequestName), owner, mode);
    return bytes;
}

// The other user puts a FIFO, or a link to the saver's own private file, under the overlay
// name of a shared sticky folder after the request looked and before it publishes, with the
// kernel's protections of both turned off. What appeared is another caller's answer: the
// request returns 0 at once (a write into the FIFO, whose reader never reads, would block
// for good) and writes nothing through it.
Faults planted_during_build(NewFiles way, bool fifo) {
    const KernelSetting fifos("protected_fifos", "0");
    const KernelSetting links("protected_symlinks", "0");
    if (fifos.value() != 0 || links.value() != 0) {
        return "skip: the kernel's protections cannot be turned off here";
    }
    const ScopedEnv platform("MARDEL_MAX_RESOLUTION", "256x256");
    TempDir shared;
    write_bmp(shared.file("bmp"), varied_picture(256, 256));
    const FolderMode sticky(shared.path(), 01777);
    const std::string overlay = "256x256_256x256";
    const std::string name = shared.file(overlay);
    TempDir own;
    const std::string secret = own.file("secret");
    write_file(secret, kOld);
    give(secret, saving_user(), 0600);
    give(own.path(), saving_user(), 0700);
    const Attacker attacker([&](char) {
        const int planted =
            fifo ? mkfifo(name.c_str(), 0666) : symlink(secret.c_str(), name.c_str());
        return fault_if(planted != 0, std::string("cannot plant: ") + std::strerror(errno));
    });
    Faults faults = as_user(
        saving_user(),
        [&] {
            const NewFilesMade made(way);
            Faults said;
            int reader = -1;
            Faults result;
            {
                // The new file's fsync comes after the look and just before its publish.
                const BeforeCall plant(Call::fsync, [&](int n) {
                    if (n == 0) {
                        said = attacker.poke();
                        reader = fifo ? open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
                    }
                });
                uint32_t y = 0;
                uint32_t x = 0;
                char path[4096];
                std::snprintf(path, sizeof path, "%s", shared.path().c_str());
                const int answer = tessorin(path, 0, &y, &x, 256, 256);
                result = fault_if(answer != 0, "request result " + std::to_string(answer));
            }
            char byte = 0;
            const bool fed = reader >= 0 && read(reader, &byte, 1) > 0;
            return said + result + fault_if(fifo && reader < 0, "no reader of the FIFO") +
                   fault_if(fed, "the FIFO got bytes");
        },
        022, 30);
    struct stat status {};
    const bool stands = lstat(name.c_str(), &status) == 0 &&
                        (fifo ? S_ISFIFO(status.st_mode) : S_ISLNK(status.st_mode));
    return faults + fault_if(!stands, "what was planted is gone") +
           fault_if(read_file(secret) != kOld, "the private file changed") +
           fault_if(entries_of(shared.path()) != std::vector<std::string>{overlay, "bmp"},
                    "leftovers");
}

// The other user, who may search and list the saver's folder, tries to open and lock the
// saver's temporaries: a stopped writer's, and each new one at the moments it is locked,
// linked and renamed. A temporary is for its owner alone until its writer holds its lock
// and gives it its final mode just before it takes the name, so the other user never
// opens one that its writer has not locked, never takes a lock, and every save succeeds
// with no temporaries piling up.
Faults others_lock_temporaries(NewFiles way) {
    TempDir dir;
    give(dir.path(), saving_user(), 0755);
    const std::string name = dir.file(kName);
    const PatternMatrix picture(4, 64);
    StoppedWriter writer(way, name, picture, saving_user());
    const std::vector<std::string> before = entries_of(dir.path());
    const auto stopped = std::find_if(before.begin(), before.end(), [](const std::string &entry) {
        return tsr::temp_name_stem(entry.data(), entry.size()) != 0;
    });
    if (!writer.stopped() || stopped == before.end()) {
        return "the writer never reached its stop; ";
    }
    // The unnamed writer stops at its rename, after it gave its temporary the final mode; the
    // named one while it writes.
    const char unlocked = 'u'; // a poke while a new temporary is not locked yet
    const Attacker attacker([&](char moment) {
        Faults faults;
        for (const std::string &entry : entries_of(dir.path())) {
            if (tsr::temp_name_stem(entry.data(), entry.size()) == 0) {
                continue;
            }
            // Kept open, and locked if it can be, for the life of this process.
            const int fd = open(dir.file(entry).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            const bool may_open = entry == *stopped ? way == NewFiles::unnamed : moment != unlocked;
            faults += fault_if(fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0, "locked " + entry) +
                      fault_if(fd >= 0 && !may_open, "opened " + entry + " before its final mode");
        }
        return faults;
    });
    Faults faults = attacker.poke();
    faults += as_user(saving_user(), [&] {
        const NewFilesMade made(way);
        Faults said;
        const BeforeCall at_lock(Call::flock, [&](int) { said += attacker.poke(unlocked); });
        const auto poke = [&](int) { said += attacker.poke(); };
        const BeforeCall at_link(Call::linkat, poke);
        const BeforeCall at_rename(Call::renameat, poke);
        int failed = 0;
        for (int round = 0; round < 10; ++round) {
            failed += overlay_save(picture.get(), name.c_str()) != 0;
        }
        return said + fault_if(failed != 0, std::to_string(failed) + " saves failed");
    });
    faults += fault_if(!holds_overlay_of(name, picture), "no whole overlay") +
              fault_if(temps_in(dir.path()) != 1, "temporaries piled up");
    writer.kill();
    return faults;
}

// 8 threads request one overlay that stands as an unfinished save in a folder of mode 0500,
// where it is rebuilt in place, round after round. The first writer holds its mark until
// every request has seen the mark and tried the lock. Each request returns 0, and when it
// returns the name never holds an unfinished file; the file is rebuilt once a round (a
// request that finds it finished under the lock leaves it), and at the end it holds the very
// overlay that a request builds where nothing stands in its way.
Faults concurrent_rebuilds() {
    const Picture picture = varied_picture(64, 32);
    const std::vector<uint8_t> expected = reference_overlay(picture);
    const ScopedEnv platform("MARDEL_MAX_RESOLUTION", kMaxResolution);
    const int threads_count = 8;
    std::vector<std::unique_ptr<TempDir>> rounds;
    for (int round = 0; round < 5; ++round) {
        rounds.push_back(std::make_unique<TempDir>());
        plant_unfinished(*rounds.back(), picture, saving_user(), 0644);
        give(rounds.back()->path(), saving_user(), 0500);
    }
    Faults faults = as_user(saving_user(), [&] {
        std::atomic<int> failed{0};
        std::atomic<int> served_unfinished{0};
        std::atomic<int> rebuilds{0};
        for (const auto &dir : rounds) {
            std::atomic<int> lock_tries{0};
            const BeforeCall count_tries(Call::flock, [&](int) { ++lock_tries; });
            const BeforeCall count_rebuilds(Call::fallocate, [&](int) { ++rebuilds; });
            const BeforeCall hold_mark(Call::fdatasync, [&](int n) {
                for (int waited = 0; n == 0 && lock_tries < threads_count && waited < 2000;
                     ++waited) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            });
            std::barrier start(threads_count);
            std::vector<std::thread> threads;
            for (int i = 0; i < threads_count; ++i) {
                threads.emplace_back([&] {
                    start.arrive_and_wait();
                    if (request(dir->path()) != 0) {
                        ++failed;
                    } else if (begins_unfinished(read_file(dir->file(kRequestName)))) {
                        ++served_unfinished;
                    }
                });
            }
            for (std::thread &thread : threads) {
                thread.join();
            }
        }
        return fault_if(failed != 0, std::to_string(failed) + " requests failed") +
               fault_if(served_unfinished != 0,
                        std::to_string(served_unfinished) + " returned 0 over an unfinished file") +
               fault_if(rebuilds != static_cast<int>(rounds.size()),
                        std::to_string(rebuilds) + " rebuilds in " + std::to_string(rounds.size()) +
                            " rounds");
    });
    for (const auto &dir : rounds) {
        chmod(dir->path().c_str(), 0700);
        faults +=
            fault_if(expected.empty(), "no reference overlay") +
            fault_if(read_file(dir->file(kRequestName)) != expected, "not the overlay") +
            fault_if(dir->entries() != std::vector<std::string>{kRequestName, "bmp"}, "leftovers");
    }
    return faults;
}

// The other user holds the lock of the unfinished save and never lets it go: the request
// gives -6 after the library's bounded wait instead of hanging, and the file stays as it was.
Faults rebuild_locked_for_ever() {
    const ScopedEnv platform("MARDEL_MAX_RESOLUTION", kMaxResolution);
    TempDir dir;
    const std::vector<uint8_t> before =
        plant_unfinished(dir, varied_picture(64, 32), saving_user(), 0644);
    give(dir.path(), saving_user(), 0755);
    const std::string name = dir.file(kRequestName);
    ChildProcess holder([&](ChildProcess &self) {
        become(kOtherUser);
        const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0 && flock(fd, LOCK_EX) == 0) {
            self.signal_parent();
            pause();
        }
    });
    if (!holder.await_signal(30)) {
        return "the other user could not lock the file; ";
    }
    give(dir.path(), saving_user(), 0500);
    Faults faults = as_user(
        saving_user(), [&] { return request_result(dir.path(), -6); }, 022, 60);
    chmod(dir.path().c_str(), 0700);
    holder.kill_now();
    return faults + fault_if(read_file(name) != before, "the unfinished file changed");
}

// Past RLIMIT_FSIZE on ext4, whose fallocate does not check that limit: a save in place (a
// folder of mode 0500) is refused before it writes, and the old overlay stays byte for byte.
Faults file_size_limit_ext4_in_place() {
    return on_image("ext4", 8192, [&](const std::string &folder) {
        const std::string name = folder + "/" + kName;
        Faults faults = save_result(PatternMatrix(2, 16), name, 0);
        const std::vector<uint8_t> old = read_file(name);
        give(name, saving_user(), 0644);
        give(folder, saving_user(), 0500);
        const PatternMatrix picture(64, 1024);
        faults += as_user(saving_user(), [&] {
            signal(SIGXFSZ, SIG_DFL);
            const rlimit limit{16384, 16384};
            setrlimit(RLIMIT_FSIZE, &limit);
            return save_result(picture, name, 2);
        });
        return faults + fault_if(read_file(name) != old, "the old overlay changed");
    });
}

// Without /proc (an empty tmpfs over it, in a mount namespace of the test's own): a save
// through a link to a regular file replaces the target and leaves the link, and a request
// builds from a bitmap and a key file the very overlay that it builds with /proc.
Faults without_proc() {
    const Picture picture(64, 32, [](uint32_t row, uint32_t column) {
        return (row + column) % 3 == 0
                   ? Rgb{0x10, 0x20, 0x30}
                   : Rgb{static_cast<uint8_t>(row * 4), static_cast<uint8_t>(column * 4), 0x80};
    });
    const std::string key = "102030\n";
    const std::vector<uint8_t> expected = reference_overlay(picture, key);
    if (expected.empty() || expected == reference_overlay(picture)) {
        return "the key file changes nothing; ";
    }
    const ScopedEnv platform("MARDEL_MAX_RESOLUTION", kMaxResolution);
    TempDir dir;
    write_bmp(dir.file("bmp"), picture);
    write_text(dir.file("pal"), key);
    const std::string target = dir.file("target");
    write_file(target, kOld);
    give(target, saving_user(), 0644);
    const std::string link = dir.file("link");
    symlink("target", link.c_str());
    give(dir.path(), saving_user(), 0700);
    const PatternMatrix saved(2, 16);
    Faults faults = run_in_child(
        [&]() -> Faults {
            if (const std::string problem = own_mounts(); !problem.empty()) {
                return "skip: " + problem;
            }
            if (mount("none", "/proc", "tmpfs", 0, nullptr) != 0) {
                return "skip: cannot mount over /proc";
            }
            return as_user(saving_user(), [&] {
                return save_result(saved, link, 0) + request_result(dir.path(), 0);
            });
        },
        120);
    if (is_skip(faults)) {
        return faults;
    }
    struct stat status {};
    return faults +
           fault_if(lstat(link.c_str(), &status) != 0 || !S_ISLNK(status.st_mode),
                    "the link is gone") +
           fault_if(!holds_overlay_of(target, saved), "the target not saved") +
           fault_if(read_file(dir.file(kRequestName)) != expected, "not the overlay");
}

// A SIGPIPE sent with kill() and pending (the caller blocks it) when a save into a FIFO
// begins, whose reader then leaves: the save's own SIGPIPE is taken back, and the one sent
// reaches the caller's handler exactly once after it unblocks it.
Faults pending_pipe_signal() {
    TempDir dir;
    const std::string name = dir.file(kName);
    mkfifo(name.c_str(), 0666);
    give(dir.path(), saving_user(), 0700);
    give(name, saving_user(), 0666);
    const PatternMatrix picture(2, 16);
    static volatile sig_atomic_t caught = 0;
    return as_user(saving_user(), [&] {
        caught = 0;
        signal(SIGPIPE, [](int) { caught = caught + 1; });
        sigset_t pipe_only;
        sigemptyset(&pipe_only);
        sigaddset(&pipe_only, SIGPIPE);
        sigprocmask(SIG_BLOCK, &pipe_only, nullptr);
        kill(getpid(), SIGPIPE);
        const int reader = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        Faults faults;
        {
            const BeforeCall leave(Call::write, [&](int n) {
                if (n == 0) {
                    close(reader);
                }
            });
            faults = save_result(picture, name, 2);
        }
        faults += fault_if(caught != 0, "the handler ran while blocked");
        sigprocmask(SIG_UNBLOCK, &pipe_only, nullptr);
        return faults +
               fault_if(caught != 1, "the handler ran " + std::to_string(caught) + " times");
    });
}

// A write that the file system refuses with EFBIG below any file-size limit raises no
// SIGXFSZ; one that another sender sends during the save is not the save's to take back: it
// reaches the caller's handler once, afterwards.
Faults sent_size_signal() {
    TempDir dir;
    give(dir.path(), saving_user(), 0700);
    const std::string name = dir.file(kName);
    const PatternMatrix picture(2, 16);
    static volatile sig_atomic_t caught = 0;
    return as_user(saving_user(), [&] {
        caught = 0;
        signal(SIGXFSZ, [](int) { caught = caught + 1; });
        Faults faults;
        {
            const BeforeCall sender(Call::write, [](int n) {
                if (n == 0) {
                    kill(getpid(), SIGXFSZ);
                }
            });
            const CallFailure too_big(Call::write, EFBIG);
            faults = save_result(picture, name, 2);
        }
        return faults +
               fault_if(caught != 1, "the handler ran " + std::to_string(caught) + " times");
    });
}

// Root's request rebuilds the other user's unfinished save of mode 06777: the new file keeps
// its permission bits but never set-uid, set-gid or world write, so 0775 at most.
Faults rebuilt_special_bits(NewFiles way) {
    const ScopedEnv platform("MARDEL_MAX_RESOLUTION", kMaxResolution);
    TempDir dir;
    plant_unfinished(dir, varied_picture(64, 32), kOtherUser, 06777);
    const std::string name = dir.file(kRequestName);
    struct stat status {};
    stat(name.c_str(), &status);
    if ((status.st_mode & 07777) != 06777) {
        return "the planted file is not of mode 06777; ";
    }
    Faults faults = as_user(0, [&] {
        const NewFilesMade made(way);
        return request_result(dir.path(), 0);
    });
    stat(name.c_str(), &status);
    return faults + fault_if(begins_unfinished(read_file(name)), "not rebuilt") +
           fault_if((status.st_mode & 07777 & ~0775) != 0,
                    "mode " + std::to_string(status.st_mode & 07777) + " (decimal)");
}

// A key file or a bitmap that is a link to /dev/ptmx, whose every open makes a pseudo-
// terminal: the request only looks at it, so no terminal appears in the devpts of the test's
// own (a mount namespace keeps other processes' terminals out of it).
Faults device_link(const char *linked, int expected) {
    const ScopedEnv platform("MARDEL_MAX_RESOLUTION", kMaxResolution);
    TempDir dir;
    write_bmp(dir.file("bmp"), varied_picture(64, 32));
    unlink(dir.file(linked).c_str());
    symlink("/dev/ptmx", dir.file(linked).c_str());
    give(dir.path(), saving_user(), 0700);
    return run_in_child(
        [&]() -> Faults {
            if (const std::string problem = own_mounts(); !problem.empty()) {
                return "skip: " + problem;
            }
            if (mount("devpts", "/dev/pts", "devpts", 0, "newinstance,ptmxmode=0666") != 0) {
                return "skip: cannot mount a devpts of its own";
            }
            const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            char events[4096];
            const auto terminals_made = [&] { return read(watch, events, sizeof events) > 0; };
            if (watch < 0 || inotify_add_watch(watch, "/dev/pts", IN_CREATE) < 0) {
                return "skip: cannot watch /dev/pts";
            }
            close(open("/dev/ptmx", O_RDWR | O_NOCTTY | O_CLOEXEC));
            if (!terminals_made()) {
                return "skip: an open of /dev/ptmx shows no new terminal here";
            }
            const Faults faults =
                as_user(saving_user(), [&] { return request_result(dir.path(), expected); });
            return faults + fault_if(terminals_made(), "a terminal was made");
        },
        60);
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
    {"FifoPlantedDuringBuildUnnamed", true,
     [] { return planted_during_build(NewFiles::unnamed, true); }},
    {"FifoPlantedDuringBuildNamed", true,
     [] { return planted_during_build(NewFiles::named, true); }},
    {"LinkPlantedDuringBuildUnnamed", true,
     [] { return planted_during_build(NewFiles::unnamed, false); }},
    {"LinkPlantedDuringBuildNamed", true,
     [] { return planted_during_build(NewFiles::named, false); }},
    {"OthersLockTemporariesUnnamed", true,
     [] { return others_lock_temporaries(NewFiles::unnamed); }},
    {"OthersLockTemporariesNamed", true, [] { return others_lock_temporaries(NewFiles::named); }},
    {"ConcurrentRebuildsInPlace", false, concurrent_rebuilds},
    {"RebuildLockedForEver", true, rebuild_locked_for_ever},
    {"FileSizeLimitExt4InPlace", false, file_size_limit_ext4_in_place},
    {"WithoutProc", false, without_proc},
    {"PendingPipeSignal", false, pending_pipe_signal},
    {"SentSizeSignal", false, sent_size_signal},
    {"RebuiltSpecialBitsUnnamed", true, [] { return rebuilt_special_bits(NewFiles::unnamed); }},
    {"RebuiltSpecialBitsNamed", true, [] { return rebuilt_special_bits(NewFiles::named); }},
    {"KeyFileLinkedToDevice", false, [] { return device_link("pal", 0); }},
    {"BitmapLinkedToDevice", false, [] { return device_link("bmp", -5); }},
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
