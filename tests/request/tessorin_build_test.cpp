// tessorin's successful requests: names, the rescaled point, the steps, the colour key and
// the overlay files in the folder as a cache.
#include "overlay_file/unprivileged.h"
#include "request/request_fixture.h"
#include "support/child_process.h"

#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace tessorin_test {
namespace {

const char kOverlay[] = "720x576_800x600";

using Request = RequestTest;

// The bytes of an overlay file of `width` x `height` pixels whose rows are all zero, cut to
// `length` bytes when that is given.
std::string overlay_bytes(uint16_t width, uint16_t height, std::size_t length = SIZE_MAX) {
    std::string bytes(kOverlayHeaderBytes + 2u * width * height, '\0');
    bytes.replace(0, 6, "og20\x02\x10");
    bytes[6] = static_cast<char>(width);
    bytes[7] = static_cast<char>(width >> 8);
    bytes[8] = static_cast<char>(height);
    bytes[9] = static_cast<char>(height >> 8);
    return bytes.substr(0, length);
}

TEST_F(Request, BuildsTheOverlayFromTheFolder) {
    write_bitmap(dir.path());

    EXPECT_EQ(request(dir.path(), 720, 576, 7), 0);

    EXPECT_TRUE(log.entries().empty());
    EXPECT_EQ(buffer(), dir.file(kOverlay));
    EXPECT_EQ(pos_y, 288u);
    EXPECT_EQ(pos_x, 90u);
    EXPECT_EQ(platform.calls(), 1);
    EXPECT_EQ(platform.last_display(), 7);
    const std::vector<ScaleCall> calls = scale.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].bitmap, dir.file("bmp"));
    EXPECT_EQ(calls[0].step_y, 1.04166663f); // 600 / 576 in single precision
    EXPECT_EQ(calls[0].step_x, 1.11111116f); // 800 / 720
    EXPECT_EQ(calls[0].key_r, 256u);
    EXPECT_EQ(calls[0].key_g, 256u);
    EXPECT_EQ(calls[0].key_b, 256u);

    // The 12 x 8 picture stays 12 x 8 pixels at these steps.
    const std::vector<uint8_t> file = read_file(dir.file(kOverlay));
    ASSERT_EQ(file.size(), kOverlayHeaderBytes + 24 * 8);
    EXPECT_EQ(file[6], 12);
    EXPECT_EQ(file[8], 8);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{kOverlay, "bmp"}));
}

// Each of these requests finds the overlay file, which answers it without a build; the
// point is rescaled all the same.
TEST_F(Request, RescalesThePointInUnsigned32BitArithmetic) {
    write_text(dir.file(kOverlay), overlay_bytes(12, 8));
    struct Case {
        uint32_t y, x, expected_y, expected_x;
    };
    const Case cases[] = {
        {300, 100, 288, 90},
        {300, 101, 288, 90}, // rounded down
        {599, 799, 575, 719},
        {1u << 28, 1u << 29, 0, 0}, // the products are multiples of 2^32
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "point " << c.y << ", " << c.x);
        pos_y = c.y;
        pos_x = c.x;
        EXPECT_EQ(request(dir.path()), 0);
        EXPECT_EQ(pos_y, c.expected_y);
        EXPECT_EQ(pos_x, c.expected_x);
    }
}

// The folder's path is used as given: nothing in it is normalised.
TEST_F(Request, NamesTheFilesAfterTheFolderAsGiven) {
    TempDir links;
    ASSERT_EQ(symlink(dir.path().c_str(), links.file("ovl").c_str()), 0);
    const std::string spellings[] = {dir.path(), dir.path() + "/", links.file("ovl")};
    for (const std::string &folder : spellings) {
        SCOPED_TRACE(folder);
        write_bitmap(dir.path());
        std::remove(dir.file(kOverlay).c_str());
        const std::size_t calls_before = scale.calls().size();

        EXPECT_EQ(request(folder), 0);

        EXPECT_EQ(buffer(), folder + "/" + kOverlay);
        const std::vector<ScaleCall> calls = scale.calls();
        ASSERT_EQ(calls.size(), calls_before + 1);
        EXPECT_EQ(calls.back().bitmap, folder + "/bmp");
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{kOverlay, "bmp"}));
    }
    EXPECT_EQ(links.entries(), std::vector<std::string>{"ovl"});
    struct stat status {};
    ASSERT_EQ(lstat(links.file("ovl").c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
}

// What stands under the overlay's name is the answer, nothing read but its header, unless it
// is a regular file that does not hold a whole overlay: that is built again over it.
TEST_F(Request, WhatStandsUnderTheOverlayNameIsTheAnswerUnlessASaveLeftItUnfinished) {
    write_bitmap(dir.path());
    write_text(dir.file("pal"), "ff00ff");
    const std::string name = dir.file(kOverlay);
    const auto file_of = [](std::string bytes, mode_t mode = 0644) {
        return [bytes, mode](const char *n) {
            write_text(n, bytes);
            return chmod(n, mode);
        };
    };
    struct Kind {
        const char *what;
        mode_t type;
        std::function<int(const char *name)> make;
        bool served;
    };
    const Kind kinds[] = {
        {"overlay of another size", S_IFREG, file_of(overlay_bytes(2, 3)), true},
        {"overlay of no pixels", S_IFREG, file_of(overlay_bytes(0, 0)), true},
        {"folder", S_IFDIR, [](const char *n) { return mkdir(n, 0755); }, true},
        {"fifo", S_IFIFO, [](const char *n) { return mkfifo(n, 0644); }, true},
        // What a link leads to is never built over.
        {"link to the key file", S_IFLNK, [](const char *n) { return symlink("pal", n); }, true},
        {"empty file", S_IFREG, file_of(""), true},
        {"header only", S_IFREG, file_of(overlay_bytes(12, 8, kOverlayHeaderBytes)), true},
        {"a row short", S_IFREG, file_of(overlay_bytes(12, 8, kOverlayHeaderBytes + 24 * 7)), true},
        {"no magic", S_IFREG, file_of("og21" + overlay_bytes(12, 8).substr(4)), true},
        // What a save in place that did not finish leaves: built again.
        {"unfinished save", S_IFREG, file_of("og2-" + overlay_bytes(12, 8).substr(4)), false},
        {"unfinished header", S_IFREG, file_of("og2-"), false},
        // Root reads it all the same, and finds it unfinished.
        {"unreadable unfinished save", S_IFREG, file_of("og2-", 0), !is_root()},
    };
    for (const Kind &kind : kinds) {
        SCOPED_TRACE(kind.what);
        ASSERT_EQ(kind.make(name.c_str()), 0);
        struct stat before {};
        ASSERT_EQ(lstat(name.c_str(), &before), 0);
        pos_y = 300;
        pos_x = 100;
        const std::size_t calls_before = scale.calls().size();

        EXPECT_EQ(request(dir.path()), 0);

        EXPECT_TRUE(log.entries().empty());
        EXPECT_EQ(buffer(), name);
        EXPECT_EQ(pos_y, 288u);
        EXPECT_EQ(pos_x, 90u);
        EXPECT_EQ(scale.calls().size(), calls_before + (kind.served ? 0 : 1));
        struct stat status {};
        ASSERT_EQ(lstat(name.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & S_IFMT, kind.type);
        if (kind.served && kind.type == S_IFREG) {
            EXPECT_EQ(status.st_size, before.st_size);
        } else if (!kind.served) {
            EXPECT_EQ(status.st_size, kOverlayHeaderBytes + 24 * 8);
        }
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{kOverlay, "bmp", "pal"}));
        ASSERT_EQ(kind.type == S_IFDIR ? rmdir(name.c_str()) : unlink(name.c_str()), 0);
    }
}

TEST_F(Request, ABuiltOverlayOutlivesChangesToItsSources) {
    write_bitmap(dir.path());
    const std::string name = dir.file(kOverlay);
    ASSERT_EQ(request(dir.path()), 0);
    const std::vector<uint8_t> built = read_file(name);

    write_bmp(dir.file("bmp"), Picture(12, 8, [](uint32_t, uint32_t) { return Rgb{255, 0, 255}; }));
    write_text(dir.file("pal"), "ff00ff");
    EXPECT_EQ(request(dir.path()), 0);
    EXPECT_EQ(read_file(name), built);
    EXPECT_EQ(scale.calls().size(), 1u);

    // Once the overlay is gone the new sources count: every pixel is keyed.
    ASSERT_EQ(std::remove(name.c_str()), 0);
    EXPECT_EQ(request(dir.path()), 0);
    const std::vector<uint8_t> rebuilt = read_file(name);
    ASSERT_EQ(rebuilt.size(), built.size());
    for (std::size_t luma = kOverlayHeaderBytes + 1; luma < rebuilt.size(); luma += 2) {
        ASSERT_EQ(rebuilt[luma], 255) << "byte " << luma;
    }
}

struct KeyCase {
    const char *what;
    std::optional<std::string> pal; // nullopt: no "pal" file
    uint32_t r, g, b;               // 256: no key
};

void PrintTo(const KeyCase &c, std::ostream *out) {
    *out << c.what;
}

class ColourKey : public RequestTest, public ::testing::WithParamInterface<KeyCase> {};

// A picture whose first pixel is magenta and second green, at its own size (steps 1): the
// luma of a pixel is 255 only when the key is its colour.
TEST_P(ColourKey, IsReadFromThePaletteFile) {
    const KeyCase &c = GetParam();
    write_bmp(dir.file("bmp"), Picture(4, 4, [](uint32_t row, uint32_t column) {
                  if (row == 0 && column < 2) {
                      return column == 0 ? Rgb{255, 0, 255} : Rgb{0, 255, 0};
                  }
                  return Rgb{40, 80, 120};
              }));
    if (c.pal) {
        write_text(dir.file("pal"), *c.pal);
    }

    ASSERT_EQ(request(dir.path(), 800, 600), 0);

    EXPECT_TRUE(log.entries().empty());
    const std::vector<ScaleCall> calls = scale.calls();
    ASSERT_EQ(calls.size(), 1u);
    const ScaleCall &call = calls[0];
    EXPECT_EQ(call.key_r, c.r);
    EXPECT_EQ(call.key_g, c.g);
    EXPECT_EQ(call.key_b, c.b);
    const std::vector<uint8_t> file = read_file(dir.file("800x600_800x600"));
    ASSERT_EQ(file.size(), kOverlayHeaderBytes + 8 * 4);
    const uint8_t magenta_luma = file[kOverlayHeaderBytes + 1];
    const uint8_t green_luma = file[kOverlayHeaderBytes + 3];
    EXPECT_EQ(magenta_luma == 255, c.r == 255 && c.g == 0 && c.b == 255);
    EXPECT_EQ(green_luma == 255, c.r == 0 && c.g == 255 && c.b == 0);
}

INSTANTIATE_TEST_SUITE_P(PaletteFiles, ColourKey,
                         ::testing::Values(KeyCase{"ff00ff", "ff00ff", 255, 0, 255},
                                           KeyCase{"upper case", "FF00FF", 255, 0, 255},
                                           KeyCase{"spaced fields", "ff 00 ff", 255, 0, 255},
                                           KeyCase{"leading space, trailing text",
                                                   "  ff00ff is magenta\n", 255, 0, 255},
                                           KeyCase{"another colour", "00ff00", 0, 255, 0},
                                           KeyCase{"two fields", "ff00", 256, 256, 256},
                                           KeyCase{"hash sign", "#ff00ff", 256, 256, 256},
                                           KeyCase{"empty", "", 256, 256, 256},
                                           KeyCase{"missing", std::nullopt, 256, 256, 256}));

// A "pal" that is no regular file once links are followed sets no key, as a missing one
// does, and never blocks the request: a FIFO without a writer would wait forever. Each
// request runs in a child that an alarm stops.
TEST_F(Request, PaletteThatIsNoRegularFileSetsNoKey) {
    struct Case {
        const char *what;
        int (*make)(const std::string &folder);
    };
    const Case cases[] = {
        {"fifo", [](const std::string &f) { return mkfifo((f + "/pal").c_str(), 0644); }},
        {"link to a fifo",
         [](const std::string &f) {
             return mkfifo((f + "/fifo").c_str(), 0644) | symlink("fifo", (f + "/pal").c_str());
         }},
        {"folder", [](const std::string &f) { return mkdir((f + "/pal").c_str(), 0755); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        write_bitmap(folder.path());
        ASSERT_EQ(c.make(folder.path()), 0);

        const std::string answer = run_in_child(
            [&] {
                const int result = request(folder.path());
                const std::vector<ScaleCall> calls = scale.calls();
                if (calls.size() != 1) {
                    return "result " + std::to_string(result) + " without a scale";
                }
                return "result " + std::to_string(result) + ", key " +
                       std::to_string(calls[0].key_r) + " " + std::to_string(calls[0].key_g) + " " +
                       std::to_string(calls[0].key_b);
            },
            10);

        EXPECT_EQ(answer, "result 0, key 256 256 256");
    }
}

} // namespace
} // namespace tessorin_test
