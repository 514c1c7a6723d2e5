// Bitmaps laid out as image editors write them (larger info headers, a colour table or a gap
// before the pixels, trailing bytes, offset fields that say nothing useful) load and scale
// exactly as the plain 54-byte form of the pixels that the library is to read from them;
// a top-down file is refused after its headers, by both readers.
#include "tessorin.h"

#include "scaled_overlay.h"
#include "support/bmp_file.h"
#include "support/call_failure.h"
#include "support/temp_dir.h"
#include "test_pictures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace render_test;
using namespace tessorin_test;

using Bytes = std::vector<uint8_t>;

const Picture &picture() {
    static const Picture p = keyed_picture(8, 3, kMagenta);
    return p;
}
constexpr std::size_t kBlock = 8 * 3 * 3;

// The plain file of the block that starts at `pixels_at` in `file`.
Bytes plain_form(const Bytes &file, std::size_t pixels_at) {
    Bytes plain = bmp_bytes(picture());
    std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(pixels_at), kBlock, plain.begin() + 54);
    return plain;
}

// `path` loads with its own 54 header bytes and `block` as pixels, and scales as the plain
// file `plain_path` does.
void expect_read_as(const std::string &path, const Bytes &header, const Bytes &block,
                    const std::string &plain_path) {
    bitmap *b = nullptr;
    ASSERT_EQ(bitmap_load(path.c_str(), &b), 0);
    EXPECT_EQ(0, std::memcmp(b->header, header.data(), 54));
    EXPECT_EQ(Bytes(b->pixels, b->pixels + kBlock), block);
    bitmap_free(b);
    struct Steps {
        float y, x;
    };
    for (const Steps steps : {Steps{1.0f, 1.0f}, Steps{0.5f, 2.6666667f}}) {
        SCOPED_TRACE(testing::Message() << "steps " << steps.y << ", " << steps.x);
        const ScaledOverlay laid_out(path, key_of(kMagenta), steps.y, steps.x);
        const ScaledOverlay plain(plain_path, key_of(kMagenta), steps.y, steps.x);
        ASSERT_EQ(laid_out.result(), 0);
        ASSERT_EQ(plain.result(), 0);
        EXPECT_TRUE(same_bytes(laid_out.bytes(), plain.bytes(), plain.output()->width));
    }
}

Bytes with_offset(uint32_t offset) {
    BmpHeader header;
    header.data_offset = offset;
    return bmp_bytes(picture(), header);
}

Bytes appended(Bytes bytes, std::size_t count) {
    bytes.insert(bytes.end(), count, 0x5A);
    return bytes;
}

struct LayoutCase {
    const char *what;
    Bytes file;
    std::size_t pixels_at; // where in `file` the block to be read starts
};

TEST(BitmapLayout, LoadsAndScalesAsThePlainFormOfItsPixels) {
    Bytes colour_table = laid_out_bmp_bytes(picture(), 40, 8);
    colour_table[46] = 2; // colours used: two entries of 4 bytes
    const Bytes v5 = laid_out_bmp_bytes(picture(), 124, 0);
    const LayoutCase cases[] = {
        {"V4 info header", laid_out_bmp_bytes(picture(), 108, 0), 122},
        {"V5 info header", v5, 138},
        {"colour table", colour_table, 62},
        {"gap of 3 bytes", laid_out_bmp_bytes(picture(), 40, 3), 57},
        {"V5 and trailing bytes", appended(v5, 5), 138},
        {"plain and trailing bytes", appended(bmp_bytes(picture()), 5), 54},
        // Offsets within the headers or past the end leave the pixels at byte 54.
        {"offset 0", with_offset(0), 54},
        {"offset 14", with_offset(14), 54},
        {"offset 53", with_offset(53), 54},
        {"offset past the end", with_offset(1000), 54},
        {"offset 2^32 - 16, whose end wraps in 32 bits", with_offset(0xFFFFFFF0), 54},
        {"offset 2^32 - 1", with_offset(0xFFFFFFFF), 54},
        {"V5 a byte short: from 54 as before", Bytes(v5.begin(), v5.end() - 1), 54},
    };
    TempDir dir;
    for (const LayoutCase &c : cases) {
        SCOPED_TRACE(c.what);
        write_file(dir.file("bmp"), c.file);
        write_file(dir.file("plain"), plain_form(c.file, c.pixels_at));
        const auto block = c.file.begin() + static_cast<std::ptrdiff_t>(c.pixels_at);
        expect_read_as(dir.file("bmp"), Bytes(c.file.begin(), c.file.begin() + 54),
                       Bytes(block, block + kBlock), dir.file("plain"));
    }
}

// The largest offset, with the block at the end of a sparse file of 4 GiB: a position
// beyond 32 bits that the device's build reaches as well.
TEST(BitmapLayout, ReadsTheBlockAtTheLargestOffset) {
    TempDir dir;
    const uint32_t offset = 0xFFFFFFFF;
    const Bytes plain = bmp_bytes(picture());
    Bytes header = with_offset(offset);
    header.resize(54);
    const Bytes block(plain.begin() + 54, plain.end());
    const int fd = ::open(dir.file("bmp").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::pwrite(fd, header.data(), 54, 0), 54);
    EXPECT_EQ(::pwrite(fd, block.data(), kBlock, off_t{offset}), static_cast<ssize_t>(kBlock));
    ::close(fd);
    write_file(dir.file("plain"), plain);
    expect_read_as(dir.file("bmp"), header, block, dir.file("plain"));
}

// On every build, whatever size_t holds: the headers are read, and nothing else.
TEST(BitmapLayout, TopDownFilesAreRefusedAfterTheirHeaders) {
    BmpHeader top_down;
    top_down.height = -3;
    BmpHeader lowest;
    lowest.height = INT32_MIN;
    TempDir dir;
    for (const Bytes &file : {bmp_bytes(picture(), top_down), bmp_bytes(picture(), lowest),
                              laid_out_bmp_bytes(picture(), 124, 0, top_down)}) {
        write_file(dir.file("bmp"), file);
        int reads = 0;
        const BeforeCall count(Call::read, [&](int) { ++reads; });
        bitmap *b = nullptr;
        EXPECT_EQ(bitmap_load(dir.file("bmp").c_str(), &b), 2);
        EXPECT_EQ(b, nullptr);
        matrix *out = nullptr;
        EXPECT_EQ(overlay_scale(&out, dir.file("bmp").c_str(), 256, 256, 256, 1.0f, 1.0f), 2);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(reads, 2) << "one read of the headers per call";
    }
}

} // namespace
