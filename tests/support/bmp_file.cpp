/*
 * Builds bitmap files in memory, byte by byte, so that a test can put any value in a header field.
 * The picture supplies the pixels and the default sizes, and the header's fields override them
 * unchecked. The longer layout is made from the plain one by splicing bytes in between header and
 * pixels.
 */
#include "support/bmp_file.h"

#include "support/temp_dir.h"

namespace tessorin_test {

Picture::Picture(uint32_t w, uint32_t h, std::function<Rgb(uint32_t, uint32_t)> colour)
    : width(w), height(h) {
    // Widened before multiplying, so the product is not cut to 32 bits.
    pixels.reserve(std::size_t{w} * h);
    for (uint32_t r = 0; r < h; ++r) {
        for (uint32_t c = 0; c < w; ++c) {
            pixels.push_back(colour(r, c));
        }
    }
}

Picture varied_picture(uint32_t width, uint32_t height) {
    return Picture(width, height, [](uint32_t r, uint32_t c) {
        // The casts keep each sum modulo 256: (0, 0) gives 5, 0, 200 and (0, 1) gives 16, 29, 203.
        return Rgb{static_cast<uint8_t>(r * 37 + c * 11 + 5), static_cast<uint8_t>(r * 13 + c * 29),
                   static_cast<uint8_t>(r * 71 + c * 3 + 200)};
    });
}

namespace {

void put16(std::vector<uint8_t> &out, std::size_t at, uint32_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

void put32(std::vector<uint8_t> &out, std::size_t at, uint32_t v) {
    // Low half first, so 0x12345678 is stored as 78 56 34 12.
    put16(out, at, v & 0xFFFF);
    put16(out, at + 2, v >> 16);
}

} // namespace

std::vector<uint8_t> bmp_bytes(const Picture &picture, const BmpHeader &h) {
    const std::size_t block = std::size_t{picture.width} * picture.height * 3;
    std::vector<uint8_t> out(54, 0);
    out[0] = h.signature[0];
    out[1] = h.signature[1];
    // Zero selects the computed size, so a file that states size 0 cannot be made here.
    put32(out, 2, h.file_size ? h.file_size : static_cast<uint32_t>(54 + block));
    put16(out, 6, h.reserved1);
    put16(out, 8, h.reserved2);
    put32(out, 10, h.data_offset);
    put32(out, 14, h.info_size);
    put32(out, 18, static_cast<uint32_t>(h.width.value_or(picture.width)));
    put32(out, 22, static_cast<uint32_t>(h.height.value_or(picture.height)));
    put16(out, 26, h.planes);
    put16(out, 28, h.bits_per_pixel);
    put32(out, 30, h.compression);
    put32(out, 34, h.image_size ? h.image_size : static_cast<uint32_t>(block));
    for (uint32_t stored = 0; stored < picture.height; ++stored) {
        // With height 3, the rows go out as 2, 1, 0, packed without padding.
        const uint32_t row = picture.height - 1 - stored;
        for (uint32_t c = 0; c < picture.width; ++c) {
            const Rgb &p = picture.at(row, c);
            out.insert(out.end(), {p.b, p.g, p.r});
        }
    }
    return out;
}

std::vector<uint8_t> laid_out_bmp_bytes(const Picture &picture, uint32_t info_bytes, uint32_t gap,
                                        BmpHeader header) {
    // Needs info_bytes of at least 40, as the subtraction is unsigned; 124 with a gap of 8 inserts
    // 92 bytes and puts the pixels at 146.
    const uint32_t inserted = info_bytes - 40 + gap;
    header.info_size = info_bytes;
    header.data_offset = 54 + inserted;
    // Set here because bmp_bytes would leave the inserted bytes out of its own total.
    if (header.file_size == 0) {
        header.file_size =
            static_cast<uint32_t>(54 + inserted + picture.width * picture.height * 3);
    }
    std::vector<uint8_t> out = bmp_bytes(picture, header);
    std::vector<uint8_t> between(inserted);
    for (uint32_t i = 0; i < inserted; ++i) {
        between[i] = static_cast<uint8_t>(0xC3 ^ (i * 5));
    }
    out.insert(out.begin() + 54, between.begin(), between.end());
    return out;
}

void write_bmp(const std::string &path, const Picture &picture, const BmpHeader &header) {
    write_file(path, bmp_bytes(picture, header));
}

} // namespace tessorin_test
