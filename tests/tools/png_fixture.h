// PNG pictures for the tool's tests, made and read with libpng's simplified API.
#ifndef TESSORIN_TESTS_TOOLS_PNG_FIXTURE_H
#define TESSORIN_TESTS_TOOLS_PNG_FIXTURE_H

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace tessorin_test {

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Rgba &pixel);

// A picture addressed top-down: at(row, column) with row 0 the top row.
struct RgbaPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<Rgba> pixels; // row-major, top row first

    RgbaPicture() = default;
    RgbaPicture(uint32_t w, uint32_t h,
                const std::function<Rgba(uint32_t row, uint32_t column)> &colour);
    const Rgba &at(uint32_t row, uint32_t column) const { return pixels[row * width + column]; }
};

// How the picture is stored in the file. Layouts without alpha drop it; the grey ones
// keep only the red channel; the palette one stores each distinct colour once, alpha
// included (in a tRNS chunk).
enum class PngLayout { rgba, rgb, grey, grey_alpha, palette };

void write_png(const std::string &path, const RgbaPicture &picture,
               PngLayout layout = PngLayout::rgba);

RgbaPicture read_png(const std::string &path);

} // namespace tessorin_test

#endif
