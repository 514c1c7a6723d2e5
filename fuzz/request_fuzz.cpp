// Feeds whole requests to tessorin(): a platform answer of any two ints (or none), targets up
// to 256 x 256, any point, and an overlay folder whose "bmp", "pal" and overlay name each
// hold nothing, a file of arbitrary bytes, a folder, a symbolic link (to the other file, to
// a missing name, into a missing folder, to itself) or a FIFO, sometimes beside a temporary
// left by a dead writer. Each input gets a fresh folder, removed afterwards, whose path may
// be made so long that the names formed in it do not fit.
//
// Checked after each call: the result and its log message; the point rescaled in unsigned
// 32-bit arithmetic, or left alone without a maximum; a name that does not fit refused, the
// name returned otherwise; an existing overlay under the name answers without any change; a
// "bmp" that is no regular file gives -5; a built overlay file holds the whole picture its
// header describes; nothing else in the folder changed and nothing was left behind beyond
// the overlay.
#include "folder_snapshot.h"
#include "overlay_file/overlay_store.h"
#include "overlay_folder.h"
#include "request/platform_fake.h"
#include "request_input.h"
#include "require.h"
#include "support/syslog_capture.h"
#include "support/temp_dir.h"
#include "tessorin.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

namespace {

using tessorin_fuzz::Entry;
using tessorin_fuzz::FolderSnapshot;
using tessorin_fuzz::RequestInput;
using tessorin_fuzz::require;
using tessorin_test::TempDir;

using tsr::kOverlayHeaderBytes;
constexpr char kGone[] = "gone";
constexpr char kNoKeyName[] = "Could not give the palette a name\n";
constexpr char kNoOverlayName[] = "Could not give the overlay a name\n";

// What the platform reports to the library: nothing leaves both at 0.
struct Maximum {
    int width;
    int height;
};

Maximum reported(const RequestInput &in) {
    if (in.flags & tessorin_fuzz::kPlatformWritesNothing) {
        return {0, 0};
    }
    return {in.max_width, in.max_height};
}

std::string overlay_name(const RequestInput &in, Maximum max) {
    char name[64];
    std::snprintf(name, sizeof name, "%dx%d_%dx%d", static_cast<int>(in.target_width),
                  static_cast<int>(in.target_height), max.width, max.height);
    return name;
}

// A path of PATH_MAX bytes or more names nothing that can be made.
bool fits(const std::string &path) {
    return path.size() < tessorin_fuzz::kPathBytes;
}

void make_entry(const TempDir &folder, const std::string &name, Entry entry,
                const std::string &bytes, const char *sibling) {
    const std::string path = folder.file(name);
    if (!fits(path)) {
        return;
    }
    switch (entry) {
    case Entry::kMissing:
        break;
    case Entry::kFile:
        tessorin_test::write_file(path, std::vector<uint8_t>(bytes.begin(), bytes.end()));
        break;
    case Entry::kDirectory:
        mkdir(path.c_str(), 0755);
        break;
    case Entry::kLinkToSibling:
        symlink(sibling, path.c_str());
        break;
    case Entry::kDanglingLink:
        symlink(kGone, path.c_str());
        break;
    case Entry::kLinkIntoNowhere:
        symlink("nowhere/gone", path.c_str());
        break;
    case Entry::kLinkLoop:
        symlink(name.c_str(), path.c_str());
        break;
    case Entry::kFifo:
        mkfifo(path.c_str(), 0644);
        break;
    }
}

// The first of the temporary names that writers of `name` use.
std::string dead_writers_temporary(const std::string &name) {
    return "." + name + ".0.tmp";
}

void populate(const TempDir &folder, const RequestInput &in, const std::string &name) {
    const std::string bmp(in.bmp_bytes.begin(), in.bmp_bytes.end());
    make_entry(folder, "bmp", in.bmp, bmp, "pal");
    make_entry(folder, "pal", in.pal, in.pal_bytes, "bmp");
    make_entry(folder, name, in.overlay, "", "bmp");
    const std::string temporary = folder.file(dead_writers_temporary(name));
    if (in.flags & tessorin_fuzz::kDeadWritersTemporary && fits(temporary)) {
        tessorin_test::write_text(temporary, "cut short");
    }
}

bool is_regular(const std::string &path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool resolves(const std::string &path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0;
}

void check_log(int result, const std::vector<tessorin_test::LogEntry> &log) {
    if (result == 0) {
        require(log.empty(), "a successful request logged");
        return;
    }
    const char *expected = result == -2   ? kNoKeyName
                           : result == -4 ? kNoOverlayName
                           : result == -5 ? "Could not scale the overlay\n"
                                          : "Could not save the overlay\n";
    require(!log.empty() && log[0].message == expected, "the failure's message");
    for (const auto &entry : log) {
        require(entry.priority == LOG_ERR, "a message not at error priority");
    }
}

// The overlay file holds its header and exactly the picture the header describes.
void check_overlay_file(const std::string &path) {
    const auto bytes = tessorin_test::read_file(path);
    require(bytes.size() >= kOverlayHeaderBytes && std::memcmp(bytes.data(), "og20", 4) == 0,
            "an overlay file without its header");
    const std::size_t width = bytes[6] | bytes[7] << 8;
    const std::size_t height = bytes[8] | bytes[9] << 8;
    require(bytes.size() == kOverlayHeaderBytes + 2 * width * height,
            "an overlay file whose size its header does not describe");
}

// What stands under the overlay name answers a request: anything but a regular file directly
// under the name that a save in place left unfinished (it starts with "og2-") and that can
// be read.
bool answers(const std::string &path) {
    struct stat status {};
    if (!resolves(path) || lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
        access(path.c_str(), R_OK) != 0) {
        return resolves(path);
    }
    const auto bytes = tessorin_test::read_file(path);
    return bytes.size() < 4 || std::memcmp(bytes.data(), "og2-", 4) != 0;
}

// Only the file written for the overlay may appear, and only on success; entries that were
// there stay as they were, except a dead writer's temporary, which a save of the name
// clears away.
void check_changes(const FolderSnapshot &before, const FolderSnapshot &after, int result,
                   const std::string &name, const std::string &written) {
    for (const auto &[entry, state] : before) {
        const auto now = after.find(entry);
        if (entry == dead_writers_temporary(name)) {
            require(now == after.end() || now->second == state,
                    "a dead writer's temporary changed");
            // A save of the name clears away what dead writers of that name left.
            require(now == after.end() || result != 0 || written != name,
                    "a save left a dead writer's temporary behind");
            continue;
        }
        require(now != after.end() && (now->second == state || entry == written),
                "an entry of the folder was changed or removed");
    }
    for (const auto &[entry, state] : after) {
        if (before.count(entry) == 0) {
            require(result == 0 && entry == written && state.type == S_IFREG,
                    "the call left a new entry in the folder");
        }
    }
}

// Results that end the request once the names are formed: a name that does not fit its
// buffer, then an entry already under the overlay name. True when the request went on.
bool check_names(const TempDir &folder, const std::string &name, const char *path, int result,
                 bool answered_already, bool unchanged) {
    if (!fits(folder.file("pal"))) {
        require(result == -2 && folder.path() == path && unchanged,
                "a colour-key name that does not fit was used");
        return false;
    }
    if (!fits(folder.file(name))) {
        require(result == -4 && unchanged, "an overlay name that does not fit was used");
        return false;
    }
    require(folder.file(name) == path, "the overlay name returned");
    if (answered_already) {
        require(result == 0 && unchanged, "an existing overlay did not answer alone");
        return false;
    }
    return true;
}

void check_request(const RequestInput &in) {
    const Maximum max = reported(in);
    const std::string name = overlay_name(in, max);
    const tessorin_fuzz::OverlayFolder overlay_folder(in.folder_length);
    const TempDir &folder = overlay_folder.dir();
    populate(folder, in, name);
    const FolderSnapshot before = tessorin_fuzz::snapshot_folder(folder);
    const bool answered_already = answers(folder.file(name));
    const bool bitmap_readable = is_regular(folder.file("bmp"));
    // A link from the overlay name to a missing name in the folder is written through.
    const std::string written = in.overlay == Entry::kDanglingLink ? kGone : name;

    char path[4096];
    std::snprintf(path, sizeof path, "%s", folder.path().c_str());
    uint32_t pos_y = in.pos_y;
    uint32_t pos_x = in.pos_x;
    tessorin_test::PlatformFake platform(max.width, max.height);
    if (in.flags & tessorin_fuzz::kPlatformWritesNothing) {
        platform.write_nothing();
    }
    tessorin_test::SyslogCapture log;
    const int result = tessorin(path, 7, &pos_y, &pos_x, in.target_height, in.target_width);
    const FolderSnapshot after = tessorin_fuzz::snapshot_folder(folder);

    require(platform.calls() == 1 && platform.last_display() == 7, "the platform's query");
    require(result == 0 || result == -2 || result == -4 || result == -5 || result == -6,
            "a result outside 0, -2, -4, -5, -6");
    check_log(result, log.entries());
    if (max.width == 0 || max.height == 0) {
        require(result == -5 && folder.path() == path && pos_y == in.pos_y && pos_x == in.pos_x &&
                    after == before,
                "a request without a maximum changed something");
        return;
    }
    require(pos_y == in.pos_y * in.target_height / static_cast<uint32_t>(max.height) &&
                pos_x == in.pos_x * in.target_width / static_cast<uint32_t>(max.width),
            "the point was not rescaled");
    if (!check_names(folder, name, path, result, answered_already, after == before)) {
        return;
    }
    require(bitmap_readable || result == -5,
            "a request without a regular \"bmp\" built an overlay");
    if (result == 0) {
        check_overlay_file(path);
    }
    check_changes(before, after, result, name, written);
}

// libFuzzer's timer signal, which finds inputs that run too long, would also break a
// blocking open of a FIFO with EINTR and hide the hang; restarted, the open blocks until
// the timer reports it. The timer is set up after LLVMFuzzerInitialize, hence per input.
void restart_calls_after_timer() {
    struct sigaction action {};
    if (sigaction(SIGALRM, nullptr, &action) == 0) {
        action.sa_flags |= SA_RESTART;
        sigaction(SIGALRM, &action, nullptr);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    restart_calls_after_timer();
    if (const auto input = tessorin_fuzz::decode_request_input(data, size)) {
        check_request(*input);
    }
    return 0;
}
