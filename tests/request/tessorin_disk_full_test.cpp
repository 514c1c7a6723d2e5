// A request on a full file system: a real tmpfs, mounted in a mount namespace of a child
// process where the test may do so, and filled up.
#include "request/request_fixture.h"
#include "support/child_process.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace tessorin_test {
namespace {

// Enters mount and user namespaces of its own where this process may not mount otherwise:
// as root, or as an unprivileged user mapped to root in a user namespace.
std::string enter_namespaces() {
    if (unshare(CLONE_NEWNS) == 0) {
        return "";
    }
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        return std::string("no mount namespace: ") + std::strerror(errno);
    }
    const std::pair<const char *, std::string> maps[] = {
        {"/proc/self/setgroups", "deny"},
        {"/proc/self/uid_map", "0 " + std::to_string(uid) + " 1"},
        {"/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"},
    };
    for (const auto &[file, text] : maps) {
        const int fd = open(file, O_WRONLY | O_CLOEXEC);
        const bool written =
            fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        if (fd >= 0) {
            close(fd);
        }
        if (!written) {
            return std::string("cannot map the user namespace: ") + std::strerror(errno);
        }
    }
    return "";
}

// Fills the file system with the new file `filler`, then frees `spare` bytes of it again.
bool fill_up(const std::string &filler, off_t spare) {
    const int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    const std::vector<char> chunk(4096, 'f');
    off_t size = 0;
    ssize_t n = 0;
    while (fd >= 0 && (n = write(fd, chunk.data(), chunk.size())) > 0) {
        size += n;
    }
    const bool filled = fd >= 0 && errno == ENOSPC && ftruncate(fd, size - spare) == 0;
    if (fd >= 0) {
        close(fd);
    }
    return filled;
}

using RequestOnFullDisk = RequestTest;

TEST_F(RequestOnFullDisk, GivesMinusSixAndLeavesTheFolderAsItWas) {
    const std::string mount_point = dir.file("mnt");
    ASSERT_EQ(mkdir(mount_point.c_str(), 0755), 0);

    const std::string answer = run_in_child(
        [&]() -> std::string {
            if (const std::string problem = enter_namespaces(); !problem.empty()) {
                return "skip: " + problem;
            }
            if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount("tessorin-test", mount_point.c_str(), "tmpfs", 0, "size=1m") != 0) {
                return std::string("skip: cannot mount a tmpfs: ") + std::strerror(errno);
            }
            const std::string folder = mount_point + "/ovl";
            mkdir(folder.c_str(), 0755);
            // 200 x 160 pixels at its own size: an overlay of 64078 bytes.
            write_bmp(folder + "/bmp", varied_picture(200, 160));
            write_text(folder + "/pal", "ff00ff");
            const std::vector<uint8_t> bitmap = read_file(folder + "/bmp");
            if (!fill_up(mount_point + "/filler", 16384)) {
                return "cannot fill the file system";
            }

            const int result = request(folder, 800, 600);

            std::string faults;
            if (result != -6) {
                faults += "result " + std::to_string(result) + "; ";
            }
            if (log.entries() != std::vector<LogEntry>{error("Could not save the overlay\n")}) {
                faults += "unexpected log; ";
            }
            if (entries_of(folder) != std::vector<std::string>{"bmp", "pal"}) {
                faults += "the folder holds more than bmp and pal; ";
            }
            if (read_file(folder + "/bmp") != bitmap ||
                read_file(folder + "/pal") != std::vector<uint8_t>{'f', 'f', '0', '0', 'f', 'f'}) {
                faults += "bmp or pal changed; ";
            }
            return faults;
        },
        30);

    if (answer.rfind("skip: ", 0) == 0) {
        GTEST_SKIP() << "no small file system to fill here (" << answer.substr(6) << ")";
    }
    EXPECT_EQ(answer, "");
}

} // namespace
} // namespace tessorin_test
