#include "tessorin.h"

#include "image/bitmap_file.h"

#include <cstddef>
#include <cstdlib>

static_assert(offsetof(bitmap, pixels) == tsr::kBitmapHeaderBytes,
              "the pixel pointer follows the 54 header bytes");
static_assert(sizeof(bitmap) == tsr::kBitmapHeaderBytes + sizeof(uint8_t *),
              "bitmap is a packed record");

namespace {

tsr::BitmapResult read_bitmap(const char *path, bitmap *b) noexcept {
    tsr::BitmapFile file;
    const tsr::BitmapResult opened = file.open(path, b->header);
    if (opened != tsr::kBitmapOk) {
        return opened;
    }
    uint8_t *pixels = static_cast<uint8_t *>(std::malloc(file.block_bytes()));
    b->pixels = pixels;
    if (pixels == nullptr) {
        return tsr::kBitmapNoMemory;
    }
    // The block is taken to start right after the info header, whatever its offset field says.
    return file.read(pixels, file.block_bytes()) ? tsr::kBitmapOk : tsr::kBitmapFileError;
}

} // namespace

extern "C" int bitmap_load(const char *path, bitmap **slot) noexcept {
    bitmap *b = static_cast<bitmap *>(std::malloc(sizeof(bitmap)));
    *slot = b;
    if (b == nullptr) {
        return tsr::kBitmapNoMemory;
    }
    b->pixels = nullptr;
    const tsr::BitmapResult result = read_bitmap(path, b);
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
