/*
 * Loads a bitmap file into a heap record whose pixel block is a second allocation, and frees the
 * two together. On success the caller owns the record through `*slot` and releases it with
 * bitmap_free; on failure `*slot` is null.
 */
#include "tessorin.h"

#include "folder/bitmap_file.h"

#include <cstddef>
#include <cstdlib>

static_assert(offsetof(bitmap, pixels) == tsr::kBitmapHeaderBytes,
              "the pixel pointer follows the 54 header bytes");
static_assert(sizeof(bitmap) == tsr::kBitmapHeaderBytes + sizeof(uint8_t *),
              "bitmap is a packed record");

extern "C" int bitmap_load(const char *path, bitmap **slot) noexcept {
    bitmap *b = static_cast<bitmap *>(std::malloc(sizeof(bitmap)));
    *slot = b;
    if (b == nullptr) {
        return tsr::kBitmapNoMemory;
    }
    // Set before the open can fail, since the failure path hands the record to bitmap_free, which
    // frees this pointer.
    b->pixels = nullptr;
    tsr::BitmapFile file;
    tsr::BitmapResult result = file.open(path, b->header);
    if (result == tsr::kBitmapOk) {
        // The open left the file at the block, wherever the headers place it.
        b->pixels = static_cast<uint8_t *>(std::malloc(file.block_bytes()));
        // The open refuses an empty block, so a null pointer here means that memory ran out.
        result = b->pixels == nullptr                       ? tsr::kBitmapNoMemory
                 : file.read(b->pixels, file.block_bytes()) ? tsr::kBitmapOk
                                                            : tsr::kBitmapFileError;
    }
    if (result != tsr::kBitmapOk) {
        bitmap_free(b);
        *slot = nullptr;
    }
    return result;
}

extern "C" void bitmap_free(bitmap *b) noexcept {
    if (b == nullptr) {
        return;
    }
    std::free(b->pixels);
    std::free(b);
}
