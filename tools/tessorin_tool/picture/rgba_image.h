// A picture of 8-bit red, green, blue and alpha, rows top-down, as the tool passes it
// between PNG files, bitmap files and overlay files.
#ifndef TESSORIN_TOOL_RGBA_IMAGE_H
#define TESSORIN_TOOL_RGBA_IMAGE_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessorin_tool {

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba &) const = default;
};

class RgbaImage {
  public:
    RgbaImage(uint32_t width, uint32_t height)
        : width_(width), height_(height), pixels_(std::size_t{width} * height) {}

    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    Rgba &at(uint32_t row, uint32_t column) { return pixels_[index(row, column)]; }
    const Rgba &at(uint32_t row, uint32_t column) const { return pixels_[index(row, column)]; }
    // The first byte of a row: width() pixels of four bytes, red first.
    uint8_t *row(uint32_t row) { return &at(row, 0).r; }
    const uint8_t *row(uint32_t row) const { return &at(row, 0).r; }

  private:
    std::size_t index(uint32_t row, uint32_t column) const {
        return std::size_t{row} * width_ + column;
    }

    uint32_t width_;
    uint32_t height_;
    std::vector<Rgba> pixels_;
};

static_assert(sizeof(Rgba) == 4, "rows of Rgba are handed to libpng as packed RGBA bytes");

} // namespace tessorin_tool

#endif
