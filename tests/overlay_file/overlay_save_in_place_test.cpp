// Saves written in place: into a FIFO, never waited for and never raising SIGPIPE in the
// caller, through signals that interrupt the writes; and over a regular file whose folder
// refuses a new file, which is the only way such a file can be saved.
#include "tessorin.h"

#include "overlay_file/overlay_store.h"
#include "overlay_file/pattern_matrix.h"
#include "overlay_file/unprivileged.h"
#include "support/call_failure.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using tessorin_test::BeforeCall;
using tessorin_test::Call;
using tessorin_test::CallFailure;
using tessorin_test::holds_overlay_of;
using tessorin_test::is_overlay_of;
using tessorin_test::PatternMatrix;
using tessorin_test::read_file;
using tessorin_test::TempDir;

const char kName[] = "720x576_800x600";

// Reads the FIFO end `reader` until its writer has come and gone, pausing `pause_us` after
// each chunk. Poll sees no end before a writer has come and gone.
std::vector<uint8_t> read_until_writer_leaves(int reader, int pause_us) {
    std::vector<uint8_t> received;
    uint8_t chunk[16384];
    pollfd readable{reader, POLLIN, 0};
    ssize_t n = 0;
    while (poll(&readable, 1, 10000) == 1 && (n = read(reader, chunk, sizeof chunk)) > 0) {
        received.insert(received.end(), chunk, chunk + n);
        std::this_thread::sleep_for(std::chrono::microseconds(pause_us));
    }
    return received;
}

// Run in a child that an alarm stops, so that a writer waiting for a reader fails the test
// instead of hanging it.
TEST(OverlaySaveFifo, WithoutAReaderGivesTwoAtOnce) {
    TempDir dir;
    const std::string name = dir.file(kName);
    ASSERT_EQ(mkfifo(name.c_str(), 0644), 0);
    const PatternMatrix picture(2, 16);

    const std::string answer = tessorin_test::run_in_child(
        [&] { return "result " + std::to_string(overlay_save(picture.get(), name.c_str())); }, 10);

    EXPECT_EQ(answer, "result 2");
    struct stat status {};
    ASSERT_EQ(lstat(name.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{kName});
}

// More than a pipe holds at once: the writes must wait for the reader, not fail.
TEST(OverlaySaveFifo, WithAReaderGetsTheWholeFileInPlace) {
    TempDir dir;
    const std::string name = dir.file(kName);
    ASSERT_EQ(mkfifo(name.c_str(), 0644), 0);
    const PatternMatrix picture(512, 1024);
    const int reader = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);

    int result = -1;
    std::thread writer([&] { result = overlay_save(picture.get(), name.c_str()); });
    const std::vector<uint8_t> received = read_until_writer_leaves(reader, 0);
    writer.join();
    close(reader);

    EXPECT_EQ(result, 0);
    EXPECT_TRUE(is_overlay_of(received, picture)) << received.size() << " bytes received";
    EXPECT_EQ(dir.entries(), std::vector<std::string>{kName});
}

// More than a pipe holds at once, read slowly while a timer signal whose handler was
// installed without SA_RESTART keeps interrupting the writer: the writes must wait for the
// reader and go on after each signal, and an interrupted open is made again.
TEST(OverlaySaveFifo, SlowReaderGetsTheWholeFileThroughSignals) {
    TempDir dir;
    const std::string name = dir.file(kName);
    ASSERT_EQ(mkfifo(name.c_str(), 0644), 0);
    const PatternMatrix picture(512, 1024);

    const std::string answer = tessorin_test::run_in_child(
        [&]() -> std::string {
            static std::atomic<int> signals{0};
            struct sigaction action {};
            action.sa_handler = [](int) { signals.fetch_add(1); };
            sigaction(SIGUSR1, &action, nullptr);
            const int reader = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            std::vector<uint8_t> received;
            std::thread reading([&] { received = read_until_writer_leaves(reader, 1000); });
            std::atomic<bool> saving{true};
            const pthread_t writer = pthread_self();
            std::thread timer([&] {
                while (saving.load()) {
                    pthread_kill(writer, SIGUSR1);
                    std::this_thread::sleep_for(std::chrono::microseconds(500));
                }
            });
            int result = -1;
            {
                const CallFailure interrupted_open(Call::open, EINTR, 0, 2);
                result = overlay_save(picture.get(), name.c_str());
            }
            saving = false;
            timer.join();
            reading.join();
            close(reader);
            return "result " + std::to_string(result) + (signals.load() > 0 ? "" : ", no signal") +
                   (is_overlay_of(received, picture) ? "" : ", not the whole file");
        },
        60);

    EXPECT_EQ(answer, "result 0");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{kName});
}

// The reader leaves before the first write. The write fails with EPIPE and the save with 2,
// whatever the caller had set up for SIGPIPE, which it finds as it was: a process that
// leaves SIGPIPE to its default action is not ended by it.
TEST(OverlaySaveFifo, ReaderThatLeavesGivesTwoAndTheCallersSignalsAsTheyWere) {
    enum class Setup { default_action, handler, blocked, blocked_and_pending };
    struct Case {
        const char *what;
        Setup setup;
    };
    const Case cases[] = {{"default action", Setup::default_action},
                          {"a handler", Setup::handler},
                          {"blocked", Setup::blocked},
                          {"blocked, one pending", Setup::blocked_and_pending}};
    const PatternMatrix picture(64, 1024);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string name = dir.file(kName);
        ASSERT_EQ(mkfifo(name.c_str(), 0644), 0);

        const std::string answer = tessorin_test::run_in_child(
            [&] {
                static std::atomic<int> handled{0};
                if (c.setup == Setup::handler) {
                    struct sigaction action {};
                    action.sa_handler = [](int) { handled.fetch_add(1); };
                    sigaction(SIGPIPE, &action, nullptr);
                }
                sigset_t pipe_signal;
                sigemptyset(&pipe_signal);
                sigaddset(&pipe_signal, SIGPIPE);
                if (c.setup == Setup::blocked || c.setup == Setup::blocked_and_pending) {
                    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
                }
                if (c.setup == Setup::blocked_and_pending) {
                    raise(SIGPIPE);
                }
                sigset_t mask_before;
                pthread_sigmask(SIG_BLOCK, nullptr, &mask_before);
                struct sigaction action_before {};
                sigaction(SIGPIPE, nullptr, &action_before);

                int reader = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                int result = -1;
                {
                    const BeforeCall leave(Call::write, [&](int n) {
                        if (n == 0) {
                            close(reader);
                        }
                    });
                    result = overlay_save(picture.get(), name.c_str());
                }

                std::string faults = "result " + std::to_string(result);
                sigset_t mask_after;
                pthread_sigmask(SIG_BLOCK, nullptr, &mask_after);
                for (int signal = 1; signal < SIGRTMIN; ++signal) {
                    if (sigismember(&mask_before, signal) != sigismember(&mask_after, signal)) {
                        faults += ", mask of signal " + std::to_string(signal) + " changed";
                    }
                }
                struct sigaction action_after {};
                sigaction(SIGPIPE, nullptr, &action_after);
                if (action_after.sa_handler != action_before.sa_handler) {
                    faults += ", disposition changed";
                }
                sigset_t pending;
                sigpending(&pending);
                if (sigismember(&pending, SIGPIPE) != (c.setup == Setup::blocked_and_pending)) {
                    faults += ", SIGPIPE pending is wrong";
                }
                if (handled.load() != 0) {
                    faults += ", the handler ran";
                }
                return faults;
            },
            30);

        EXPECT_EQ(answer, "result 2");
    }
}

struct RefusingFolder {
    const char *what;
    mode_t folder_mode;
    bool others; // the folder and the file are other users'
};

// The folder refuses a new file (0500), or the rename over a file of another user (sticky,
// and the folder another user's too). The file is saved over in place, keeping its mode and
// owner; a file longer than the new one is cut to its length.
TEST(OverlaySaveInPlace, FolderThatRefusesTheReplacementGetsTheFileInPlace) {
    const RefusingFolder cases[] = {{"mode 0500", 0500, false}, {"sticky, others'", 01777, true}};
    const PatternMatrix picture(2, 16);
    const uid_t user = tessorin_test::saving_user();
    for (const RefusingFolder &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.others && !tessorin_test::is_root()) {
            GTEST_SKIP() << "needs two users";
        }
        TempDir dir;
        const uid_t owner = c.others ? tessorin_test::kOtherUser : user;
        tessorin_test::give(dir.path(), owner, 0700);
        const std::string name = dir.file(kName);
        tessorin_test::write_file(name, std::vector<uint8_t>(5000, 0xEE));
        tessorin_test::give(name, owner, c.others ? 0666 : 0640);
        std::string answer;
        {
            const tessorin_test::FolderMode folder(dir.path(), c.folder_mode);
            answer = tessorin_test::run_in_child(
                [&] {
                    tessorin_test::become(user);
                    return std::to_string(overlay_save(picture.get(), name.c_str()));
                },
                30);
        }

        EXPECT_EQ(answer, "0");
        EXPECT_TRUE(holds_overlay_of(name, picture));
        struct stat status {};
        ASSERT_EQ(stat(name.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, c.others ? 0666u : 0640u);
        EXPECT_EQ(status.st_uid, owner);
        EXPECT_EQ(dir.entries(), std::vector<std::string>{kName});
    }
}

// A write that fails in place leaves part of the picture in the file, so the save removes
// the name; in a 0500 folder the removal itself is refused, which the outcome reports.
TEST(OverlaySaveInPlace, FailedWriteInARefusingFolderReportsTheRefusedRemoval) {
    TempDir dir;
    const uid_t user = tessorin_test::saving_user();
    tessorin_test::give(dir.path(), user, 0700);
    const std::string name = dir.file(kName);
    tessorin_test::write_text(name, "old");
    tessorin_test::give(name, user, 0644);
    const PatternMatrix picture(2, 16);
    std::string answer;
    {
        const tessorin_test::FolderMode folder(dir.path(), 0500);
        answer = tessorin_test::run_in_child(
            [&] {
                tessorin_test::become(user);
                const CallFailure failure(Call::write, EIO, 1, 1);
                const tsr::OverlayStoreOutcome saved =
                    tsr::overlay_store(*picture.get(), name.c_str());
                return std::to_string(saved.result) + " " + std::to_string(saved.removal_error);
            },
            30);
    }
    EXPECT_EQ(answer, "2 " + std::to_string(EACCES));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{kName});
}

// What stands under the name after an in-place save of a regular file, with a refused
// replacement brought about at the symbol boundary.
TEST(OverlaySaveInPlace, FailureLeavesTheOldFileOrNoPartOfTheNew) {
    enum class Left { old_file, new_file, marked, nothing };
    struct Case {
        const char *what;
        Call call;
        int error;
        int first;
        int removal_error; // 0: the removal is real
        tsr::OverlayStoreOutcome outcome;
        Left left;
    };
    const Case cases[] = {
        {"full disk at the reservation", Call::fallocate, ENOSPC, 0, 0, {2, 0}, Left::old_file},
        {"no reservation possible", Call::fallocate, EOPNOTSUPP, 0, 0, {0, 0}, Left::new_file},
        {"picture not written", Call::write, ENOSPC, 1, 0, {2, 0}, Left::nothing},
        {"mark not synced", Call::fdatasync, EIO, 0, 0, {2, 0}, Left::marked},
        {"rows not synced, removal refused",
         Call::fdatasync,
         EIO,
         1,
         EPERM,
         {2, EPERM},
         Left::marked},
        {"header not synced, gone already",
         Call::fdatasync,
         EIO,
         2,
         ENOENT,
         {2, 0},
         Left::new_file},
    };
    const PatternMatrix picture(2, 16);
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string name = dir.file(kName);
        tessorin_test::write_file(name, old);
        tsr::OverlayStoreOutcome saved{};
        {
            const CallFailure unnamed_refused(Call::tmpfile, EACCES);
            const CallFailure named_refused(Call::openat, EACCES);
            const CallFailure failure(c.call, c.error, c.first, 1);
            std::optional<CallFailure> removal;
            if (c.removal_error != 0) {
                removal.emplace(Call::unlinkat, c.removal_error);
            }
            saved = tsr::overlay_store(*picture.get(), name.c_str());
        }
        EXPECT_EQ(saved.result, c.outcome.result);
        EXPECT_EQ(saved.removal_error, c.outcome.removal_error);
        switch (c.left) {
        case Left::old_file:
            EXPECT_EQ(read_file(name), old);
            break;
        case Left::new_file:
            EXPECT_TRUE(holds_overlay_of(name, picture));
            break;
        case Left::marked:
            EXPECT_EQ(read_file(name).at(3), '-');
            break;
        case Left::nothing:
            EXPECT_TRUE(dir.entries().empty());
            break;
        }
    }
}

} // namespace
