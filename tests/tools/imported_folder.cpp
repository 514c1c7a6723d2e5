/*
 * Turns what an import wrote back into values that a test can compare. The bitmap goes through the
 * library's own loader and becomes a top-down RGBA picture; the key file is read as text, which
 * key_pixel turns into a colour.
 */
#include "tools/imported_folder.h"

#include "support/temp_dir.h"

#include "tessorin.h"

#include <cstring>
#include <filesystem>

namespace tessorin_test {

namespace {

uint32_t le32(const uint8_t *p) {
    uint32_t value = 0;
    std::memcpy(&value, p, sizeof value); // the host is little-endian, as the file is
    return value;
}

} // namespace

RgbaPicture read_imported_bitmap(const std::string &folder) {
    bitmap *b = nullptr;
    if (bitmap_load((folder + "/bmp").c_str(), &b) != 0) {
        return {};
    }
    const uint32_t width = le32(b->header + 18);
    const uint32_t height = le32(b->header + 22);
    RgbaPicture picture(width, height, [&](uint32_t row, uint32_t column) {
        // The bitmap holds its bottom row first and blue before red: with height 3, row 0 is read
        // from stored row 2.
        const uint8_t *p = b->pixels + (std::size_t{height - 1 - row} * width + column) * 3;
        return Rgba{p[2], p[1], p[0], 255};
    });
    bitmap_free(b);
    return picture;
}

std::optional<std::string> key_file(const std::string &folder) {
    if (!std::filesystem::exists(folder + "/pal")) {
        return std::nullopt;
    }
    const auto bytes = read_file(folder + "/pal");
    return std::string(bytes.begin(), bytes.end());
}

Rgba key_pixel(const std::string &hex) {
    // stoul stops at the newline that ends the file's text: "969696\n" gives 0x969696.
    const unsigned long key = std::stoul(hex, nullptr, 16);
    return {static_cast<uint8_t>(key >> 16), static_cast<uint8_t>(key >> 8),
            static_cast<uint8_t>(key), 255};
}

} // namespace tessorin_test
