// The rules of an overlay folder's bitmap: its headers' sizes, the reasons for which the
// library's reader refuses a file, and what the reader reports of one, for the tool's
// diagnosis. Apart from overlay_folder.h, so that the reader's users (the scaler among them)
// take in only these.
#ifndef TESSORIN_FOLDER_BITMAP_RULES_H
#define TESSORIN_FOLDER_BITMAP_RULES_H

#include <cstddef>
#include <cstdint>

namespace tsr {

// The folder's bitmap: a 14-byte file header and a 40-byte info header, then the pixel rows
// (or a larger info header or a colour table first, with the pixels where the file says).
constexpr std::size_t kBitmapFileHeaderBytes = 14;
constexpr std::size_t kBitmapInfoHeaderBytes = 40;
constexpr std::size_t kBitmapHeaderBytes = kBitmapFileHeaderBytes + kBitmapInfoHeaderBytes;

enum BitmapResult { kBitmapOk, kBitmapNoMemory, kBitmapNotAccepted, kBitmapFileError };

// A reason to refuse a file, carrying in its low four bits the result that bitmap_load gives
// for it; `order` numbers the checks in the order they run.
constexpr int bitmap_refusal(int order, BitmapResult result) {
    return order << 4 | result;
}

enum class BitmapRefusal {
    none = bitmap_refusal(0, kBitmapOk),
    // Not a regular file (after links) that opens; errno may tell why.
    not_opened = bitmap_refusal(1, kBitmapFileError),
    short_file_header = bitmap_refusal(2, kBitmapFileError), // fewer than 14 bytes
    signature = bitmap_refusal(3, kBitmapNotAccepted),       // not "BM"
    reserved_1 = bitmap_refusal(4, kBitmapNotAccepted),      // 16 bits at byte 6, not 0
    reserved_2 = bitmap_refusal(5, kBitmapNotAccepted),      // 16 bits at byte 8, not 0
    short_info_header = bitmap_refusal(6, kBitmapFileError), // fewer than 54 bytes
    planes = bitmap_refusal(7, kBitmapNotAccepted),          // not 1
    bits_per_pixel = bitmap_refusal(8, kBitmapNotAccepted),  // not 24
    compression = bitmap_refusal(9, kBitmapNotAccepted),     // not 0
    width = bitmap_refusal(10, kBitmapNotAccepted),          // not a multiple of 4
    top_down = bitmap_refusal(11, kBitmapNotAccepted),       // a negative height
    // The block of width * height * 3 bytes exceeds the limit of the judging build.
    block_too_large = bitmap_refusal(12, kBitmapNoMemory),
    empty_block = bitmap_refusal(13, kBitmapFileError), // never read in full
    short_block = bitmap_refusal(14, kBitmapFileError), // the file ends before the block
    // The file cannot be positioned at its block; errno tells why.
    block_unreachable = bitmap_refusal(15, kBitmapFileError)
};

// What the library's bitmap reader makes of a file: its first refusal (none when it accepts
// the file), errno after a refused open or positioning, the header fields as read (0 where
// the file ends before them) and what it found of the pixel block.
struct BitmapReport {
    BitmapRefusal refusal;
    int error;
    uint16_t reserved_1;
    uint16_t reserved_2;
    uint16_t planes;
    uint16_t bits_per_pixel;
    uint32_t compression;
    uint32_t pixel_offset;
    uint32_t info_header_bytes;
    uint32_t width;
    int32_t height;               // negative for rows stored top-down
    std::size_t block_bytes;      // width * height * 3, once that is within the limit
    uint64_t bytes_after_headers; // the file's bytes past the 54 header bytes
    uint64_t block_start;         // where the reader takes the pixels from, once accepted
};

// Runs the reader on `path`, accepting pixel blocks of up to `block_limit` bytes: SIZE_MAX
// for this build, 0xFFFFFFFF to judge as a build with a 32-bit size_t does.
BitmapReport report_bitmap(const char *path, std::size_t block_limit) noexcept;

} // namespace tsr

#endif
