#include "tessorin.h"

#include "image/bitmap_fields.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>

static_assert(offsetof(bitmap, pixels) == 54, "the pixel pointer follows the 54 header bytes");
static_assert(sizeof(bitmap) == 54 + sizeof(uint8_t *), "bitmap is a packed record");

namespace {

using tsr::le16;
using tsr::le32;

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::size_t kInfoHeaderBytes = 40;

enum Result { kOk = 0, kNoMemory = 1, kNotAccepted = 2, kFileError = 3 };

// Closes the file on every way out of the reader.
class InputFile {
  public:
    explicit InputFile(const char *path) noexcept : file_(std::fopen(path, "rb")) {}
    ~InputFile() {
        if (file_ != nullptr) {
            std::fclose(file_);
        }
    }
    InputFile(const InputFile &) = delete;
    InputFile &operator=(const InputFile &) = delete;

    bool is_open() const noexcept { return file_ != nullptr; }
    // True only when the whole item of `size` bytes was read.
    bool read_item(void *into, std::size_t size) noexcept {
        return std::fread(into, size, 1, file_) == 1;
    }

  private:
    std::FILE *file_;
};

bool file_header_accepted(const uint8_t *h) noexcept {
    return h[0] == 'B' && h[1] == 'M' && le16(h + 6) == 0 && le16(h + 8) == 0;
}

bool info_header_accepted(const uint8_t *h) noexcept {
    return le16(h + 26) == 1 && le16(h + 28) == 24 && le32(h + 30) == 0 && (le32(h + 18) & 3u) == 0;
}

Result read_bitmap(const char *path, bitmap *b) noexcept {
    InputFile file(path);
    if (!file.is_open() || !file.read_item(b->header, kFileHeaderBytes)) {
        return kFileError;
    }
    if (!file_header_accepted(b->header)) {
        return kNotAccepted;
    }
    if (!file.read_item(b->header + kFileHeaderBytes, kInfoHeaderBytes)) {
        return kFileError;
    }
    if (!info_header_accepted(b->header)) {
        return kNotAccepted;
    }
    std::size_t block_bytes = 0;
    if (!tsr::bitmap_block_size(tsr::bitmap_width(b), tsr::bitmap_height(b), &block_bytes)) {
        return kNoMemory;
    }
    // An empty block is never read in full; refusing it here avoids asking for 0 bytes.
    if (block_bytes == 0) {
        return kFileError;
    }
    uint8_t *pixels = static_cast<uint8_t *>(std::malloc(block_bytes));
    b->pixels = pixels;
    if (pixels == nullptr) {
        return kNoMemory;
    }
    // The block is taken to start right after the info header, whatever its offset field says.
    return file.read_item(pixels, block_bytes) ? kOk : kFileError;
}

} // namespace

extern "C" int bitmap_load(const char *path, bitmap **slot) noexcept {
    bitmap *b = static_cast<bitmap *>(std::malloc(sizeof(bitmap)));
    *slot = b;
    if (b == nullptr) {
        return kNoMemory;
    }
    b->pixels = nullptr;
    const Result result = read_bitmap(path, b);
    if (result != kOk) {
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
