// Bitmap fixtures: pictures of any size and header field values, written as bitmap files
// with bottom-up rows of blue, green, red, optionally cut short or with trailing bytes.
#ifndef TESSORIN_TESTS_SUPPORT_BMP_FILE_H
#define TESSORIN_TESTS_SUPPORT_BMP_FILE_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tessorin_test {

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb &) const = default;
};

// A picture addressed top-down: at(row, column) with row 0 the top row.
struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<Rgb> pixels; // row-major, top row first

    Picture() = default;
    Picture(uint32_t w, uint32_t h, std::function<Rgb(uint32_t row, uint32_t column)> colour);
    const Rgb &at(uint32_t row, uint32_t column) const { return pixels[row * width + column]; }
};

// A picture whose every pixel differs from its neighbours (rows and columns not alike).
Picture varied_picture(uint32_t width, uint32_t height);

// Header fields of the file; defaults describe an accepted 24-bit bitmap of the picture.
struct BmpHeader {
    uint8_t signature[2] = {'B', 'M'};
    uint32_t file_size = 0; // 0: the real size
    uint16_t reserved1 = 0;
    uint16_t reserved2 = 0;
    uint32_t data_offset = 54;
    uint32_t info_size = 40;
    std::optional<int64_t> width;  // unset: the picture's width; negative: two's complement
    std::optional<int64_t> height; // unset: the picture's height (a top-down file is negative)
    uint16_t planes = 1;
    uint16_t bits_per_pixel = 24;
    uint32_t compression = 0;
    uint32_t image_size = 0; // 0: width * height * 3
};

// The file's bytes: the 54 header bytes, then the picture bottom-up.
std::vector<uint8_t> bmp_bytes(const Picture &picture, const BmpHeader &header = {});

// The file of `picture` laid out as image editors write it: an info header of `info_bytes`
// (108 for a V4 header, 124 for V5) and then `gap` bytes (a colour table, padding) before
// the pixels, with the offset, info size and file size fields saying so. The bytes past the
// plain 54 are a pattern that no pixel test mistakes for the picture.
std::vector<uint8_t> laid_out_bmp_bytes(const Picture &picture, uint32_t info_bytes, uint32_t gap,
                                        BmpHeader header = {});

void write_bmp(const std::string &path, const Picture &picture, const BmpHeader &header = {});

} // namespace tessorin_test

#endif
