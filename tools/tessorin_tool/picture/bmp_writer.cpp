/*
 * Builds the whole bitmap in memory as one byte vector. bmp_bytes gives the vector its final
 * length first, put_header then fills the front of it, and the pixel loop writes on from there to
 * the end. That order matters, because put_header derives both of its size fields from the length
 * of the vector.
 */
#include "tessorin_tool/picture/bmp_writer.h"

#include "folder/bitmap_rules.h"

#include <stdexcept>

namespace tessorin_tool {

namespace {

constexpr auto kHeaderBytes = static_cast<uint32_t>(tsr::kBitmapHeaderBytes);
constexpr auto kInfoHeaderBytes = static_cast<uint32_t>(tsr::kBitmapInfoHeaderBytes);
constexpr uint32_t kPixelsPerMetre = 2835; // 72 dots per inch; the library ignores it

// Low byte first, whatever the host's byte order: 2835 (0x0B13) is stored as 13 0B. The casts drop
// all higher bits, so put32 can pass its value unmasked for the low half.
void put16(std::vector<uint8_t> &bytes, std::size_t at, uint32_t value) {
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

void put32(std::vector<uint8_t> &bytes, std::size_t at, uint32_t value) {
    put16(bytes, at, value);
    put16(bytes, at + 2, value >> 16);
}

void put_header(std::vector<uint8_t> &bytes, uint32_t width, uint32_t height) {
    const auto pixel_bytes = static_cast<uint32_t>(bytes.size() - kHeaderBytes);
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(bytes, 2, static_cast<uint32_t>(bytes.size()));
    put32(bytes, 10, kHeaderBytes); // pixel data offset; reserved fields stay 0
    put32(bytes, 14, kInfoHeaderBytes);
    put32(bytes, 18, width);
    put32(bytes, 22, height); // positive: rows bottom-up
    put16(bytes, 26, 1);      // planes
    put16(bytes, 28, 24);     // bits per pixel
    put32(bytes, 30, 0);      // no compression
    put32(bytes, 34, pixel_bytes);
    put32(bytes, 38, kPixelsPerMetre);
    put32(bytes, 42, kPixelsPerMetre);
}

} // namespace

std::vector<uint8_t> bmp_bytes(const RgbaImage &image) {
    if (image.width() % 4 != 0) {
        throw std::logic_error("bitmap width must be a multiple of 4");
    }
    // The size_t factor comes first so that the product is not computed in 32 bits. The vector
    // starts zeroed, which also supplies the header bytes that put_header never writes.
    std::vector<uint8_t> bytes(kHeaderBytes + std::size_t{3} * image.width() * image.height());
    put_header(bytes, image.width(), image.height());
    std::size_t at = kHeaderBytes;
    // The test reads row before the decrement, so the body sees height - 1 down to 0, and a height
    // of 0 writes no pixels.
    for (uint32_t row = image.height(); row-- > 0;) {
        for (uint32_t column = 0; column < image.width(); ++column) {
            const Rgba &pixel = image.at(row, column);
            bytes[at++] = pixel.b;
            bytes[at++] = pixel.g;
            bytes[at++] = pixel.r;
        }
    }
    return bytes;
}

} // namespace tessorin_tool
