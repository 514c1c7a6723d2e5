#include "tessorin.h"

#include "folder/bitmap_file.h"
#include "support/alloc_failure.h"
#include "support/bmp_file.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace tessorin_test;
using Refusal = tsr::BitmapRefusal;

bitmap *const kStale = reinterpret_cast<bitmap *>(uintptr_t{0x10});

int load(const std::string &path, bitmap **slot) {
    return bitmap_load(path.c_str(), slot);
}

// The reader's reason for refusing `path`, judged with `block_limit`.
Refusal refusal(const std::string &path, std::size_t block_limit = SIZE_MAX) {
    uint8_t header[tsr::kBitmapHeaderBytes];
    tsr::BitmapFile file;
    return file.open_within(path.c_str(), header, block_limit);
}

TEST(BitmapLoad, KeepsTheHeaderAsReadAndReadsTheBlockFromByte54) {
    TempDir dir;
    const Picture picture = varied_picture(8, 3);
    BmpHeader header;
    // Fields that are not examined may hold anything, and a pixel offset past the file's end
    // leaves the block at byte 54.
    header.file_size = 7;
    header.data_offset = 1000;
    header.info_size = 124;
    header.image_size = 99;
    std::vector<uint8_t> bytes = bmp_bytes(picture, header);
    bytes[38] = 0x55; // horizontal resolution
    bytes[46] = 0x66; // colours used
    const std::vector<uint8_t> file = bytes;
    bytes.insert(bytes.end(), {1, 2, 3, 4, 5}); // trailing bytes are ignored
    write_file(dir.file("bmp"), bytes);

    bitmap *b = nullptr;
    ASSERT_EQ(load(dir.file("bmp"), &b), 0);
    EXPECT_EQ(0, std::memcmp(b->header, file.data(), 54));
    EXPECT_EQ(0, std::memcmp(b->pixels, file.data() + 54, 8 * 3 * 3));
    bitmap_free(b);
    bitmap_free(nullptr);
}

struct Rejection {
    const char *what;
    std::function<void(BmpHeader &)> header;
    std::function<void(std::vector<uint8_t> &)> bytes; // applied after the header
    int result;
    Refusal reason; // the reader's own, which gives `result`
};

void no_edit(std::vector<uint8_t> &) {}
void no_header(BmpHeader &) {}

// The checks run in file order and only the first failure counts.
TEST(BitmapLoad, RefusesWithTheFirstFailingCheck) {
    const Rejection cases[] = {
        {"first signature byte", [](BmpHeader &h) { h.signature[0] = 'b'; }, no_edit, 2,
         Refusal::signature},
        {"second signature byte", [](BmpHeader &h) { h.signature[1] = 'A'; }, no_edit, 2,
         Refusal::signature},
        {"bad signature, info header never read", [](BmpHeader &h) { h.signature[0] = 'X'; },
         [](std::vector<uint8_t> &b) { b.resize(14); }, 2, Refusal::signature},
        {"reserved 1", [](BmpHeader &h) { h.reserved1 = 1; }, no_edit, 2, Refusal::reserved_1},
        {"reserved 2", [](BmpHeader &h) { h.reserved2 = 0x100; }, no_edit, 2, Refusal::reserved_2},
        {"two planes", [](BmpHeader &h) { h.planes = 2; }, no_edit, 2, Refusal::planes},
        {"32 bits", [](BmpHeader &h) { h.bits_per_pixel = 32; }, no_edit, 2,
         Refusal::bits_per_pixel},
        {"8 bits", [](BmpHeader &h) { h.bits_per_pixel = 8; }, no_edit, 2, Refusal::bits_per_pixel},
        {"1 bit", [](BmpHeader &h) { h.bits_per_pixel = 1; }, no_edit, 2, Refusal::bits_per_pixel},
        {"bit fields compression", [](BmpHeader &h) { h.compression = 3; }, no_edit, 2,
         Refusal::compression},
        {"width 6", [](BmpHeader &h) { h.width = 6; }, no_edit, 2, Refusal::width},
        {"width 0", [](BmpHeader &h) { h.width = 0; }, no_edit, 3, Refusal::empty_block},
        {"top-down", [](BmpHeader &h) { h.height = -2; }, no_edit, 2, Refusal::top_down},
        {"top-down of width 6",
         [](BmpHeader &h) {
             h.width = 6;
             h.height = -2;
         },
         no_edit, 2, Refusal::width},
        {"top-down of width 0",
         [](BmpHeader &h) {
             h.width = 0;
             h.height = -2;
         },
         no_edit, 2, Refusal::top_down},
        {"height 0", [](BmpHeader &h) { h.height = 0; }, no_edit, 3, Refusal::empty_block},
        {"13 bytes", no_header, [](std::vector<uint8_t> &b) { b.resize(13); }, 3,
         Refusal::short_file_header},
        {"file header and 39 more", no_header, [](std::vector<uint8_t> &b) { b.resize(53); }, 3,
         Refusal::short_info_header},
        {"one pixel byte short", no_header, [](std::vector<uint8_t> &b) { b.pop_back(); }, 3,
         Refusal::short_block},
        {"empty file", no_header, [](std::vector<uint8_t> &b) { b.clear(); }, 3,
         Refusal::short_file_header},
        // A block that even a 64-bit size_t cannot hold cannot be provided.
        {"block beyond size_t",
         [](BmpHeader &h) {
             h.width = 0xFFFFFFFC;
             h.height = 0x7FFFFFFF;
         },
         no_edit, 1, Refusal::block_too_large},
    };
    TempDir dir;
    const Picture picture = varied_picture(4, 2);
    for (const Rejection &c : cases) {
        SCOPED_TRACE(c.what);
        BmpHeader header;
        c.header(header);
        std::vector<uint8_t> bytes = bmp_bytes(picture, header);
        c.bytes(bytes);
        write_file(dir.file("bmp"), bytes);
        bitmap *b = kStale;
        EXPECT_EQ(load(dir.file("bmp"), &b), c.result);
        EXPECT_EQ(b, nullptr);
        EXPECT_EQ(refusal(dir.file("bmp")), c.reason);
    }
}

// Only a regular file, after links, is read: a FIFO without a writer would block the open
// and a device could be read without end, so both are unreadable, as a folder is.
TEST(BitmapLoad, AnythingButARegularFileIsAFileErrorAndNeverBlocks) {
    TempDir dir;
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    for (const std::string &path :
         {dir.file("none"), dir.path(), dir.file("fifo"), std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        const std::string answer = run_in_child(
            [&] {
                bitmap *b = kStale;
                const int r = load(path, &b);
                return "result " + std::to_string(r) + (b == nullptr ? "" : ", bitmap set") +
                       (refusal(path) == Refusal::not_opened ? "" : ", another reason");
            },
            10);
        EXPECT_EQ(answer, "result 3");
    }
}

TEST(BitmapLoad, FollowsSymbolicLinks) {
    TempDir dir;
    const Picture picture = varied_picture(4, 2);
    write_bmp(dir.file("bmp"), picture);
    ASSERT_EQ(symlink(dir.file("bmp").c_str(), dir.file("link").c_str()), 0);
    bitmap *b = nullptr;
    ASSERT_EQ(load(dir.file("link"), &b), 0);
    EXPECT_EQ(0, std::memcmp(b->pixels, bmp_bytes(picture).data() + 54, 4 * 2 * 3));
    bitmap_free(b);
}

// A file too short for the block that its header claims is a file error, found before the
// block is allocated: 78 bytes claiming 48 MiB allocate the record only.
TEST(BitmapLoad, ShortFileIsRefusedBeforeItsBlockIsAllocated) {
    TempDir dir;
    BmpHeader huge;
    huge.width = 4096;
    huge.height = 4096;
    std::vector<uint8_t> tiny = bmp_bytes(varied_picture(4, 2), huge);
    std::vector<uint8_t> one_short = bmp_bytes(varied_picture(8, 5));
    one_short.pop_back();
    // The path is made outside the counted calls: a C++ library linked statically, as
    // libc++ is into the musl build's tests, counts the string's allocation too.
    const std::string path = dir.file("bmp");
    for (const auto &[name, bytes] : {std::pair{"78 bytes claiming 4096 x 4096", tiny},
                                      std::pair{"one pixel byte short", one_short}}) {
        SCOPED_TRACE(name);
        write_file(path, bytes);
        bitmap *b = kStale;
        const int calls = count_allocations([&] { EXPECT_EQ(load(path, &b), 3); });
        EXPECT_EQ(calls, 1) << "only the record";
        EXPECT_EQ(b, nullptr);
    }
}

// A top-down file (negative height) is not of the accepted kind on every build, whatever
// its height would make of the block; with a 32-bit size_t a block of 65536 x 65536 x 3
// bytes wraps to 0. Both are refused before a block is allocated, never loaded into a
// wrapped, smaller one.
TEST(BitmapLoad, RefusesTopDownFilesAndUnaddressableBlocksBeforeAllocating) {
    struct Case {
        int64_t width, height;
        int result;
        bool only_with_32_bit_size_t;
    };
    const Case cases[] = {
        {4, -2, 2, false},
        {4, INT32_MIN, 2, false},
        {65536, 65536, 1, true},
    };
    TempDir dir;
    const std::string path = dir.file("bmp");
    for (const Case &c : cases) {
        if (c.only_with_32_bit_size_t && sizeof(std::size_t) != 4) {
            continue;
        }
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        BmpHeader header;
        header.width = c.width;
        header.height = c.height;
        write_bmp(path, varied_picture(4, 2), header);
        bitmap *b = kStale;
        const int calls = count_allocations([&] { EXPECT_EQ(load(path, &b), c.result); });
        EXPECT_EQ(calls, 1); // the record only
        EXPECT_EQ(b, nullptr);
    }
}

struct LimitCase {
    int64_t width, height; // as the header says; the file holds a 4 x 2 picture
    std::size_t block_limit;
    Refusal reason;
};

// One size rule with the limit of the build that judges: the tool asks with a 32-bit
// size_t's limit on any host, and a block of exactly the limit is accepted.
TEST(BitmapFile, RefusesABlockBeyondTheLimitItIsGiven) {
    constexpr std::size_t kLimit32 = UINT32_MAX;
    const LimitCase cases[] = {
        {4, 2, 24, Refusal::none},
        {4, 2, 23, Refusal::block_too_large},
        {4, -2, SIZE_MAX, Refusal::top_down},               // before its size is judged
        {65536, 65536, kLimit32, Refusal::block_too_large}, // 12 GiB
        {4, 357913941, kLimit32, Refusal::short_block},     // 4294967292 bytes: within
        {4, 357913942, kLimit32, Refusal::block_too_large}, // 4294967304 bytes
    };
    TempDir dir;
    for (const LimitCase &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.width << " x " << c.height << " within " << c.block_limit);
        BmpHeader header;
        header.width = c.width;
        header.height = c.height;
        write_bmp(dir.file("bmp"), varied_picture(4, 2), header);
        EXPECT_EQ(refusal(dir.file("bmp"), c.block_limit), c.reason);
    }
}

TEST(BitmapLoad, EachFailedAllocationGivesOneAndLeavesNothing) {
    TempDir dir;
    const std::string path = dir.file("bmp");
    write_bmp(path, varied_picture(4, 2));
    for (int failing : {0, 1}) { // the record, the pixel block
        SCOPED_TRACE(failing);
        AllocationFailure fail(failing);
        bitmap *b = kStale;
        EXPECT_EQ(load(path, &b), 1);
        EXPECT_EQ(b, nullptr);
        EXPECT_EQ(fail.calls(), failing + 1);
    }
}

} // namespace
