// The colour key's chroma at transparent edges. A keyed pixel gives the chroma pair it
// shares with its visible neighbour the key's chroma, so the neighbour's colour moves:
// toward magenta with the key ff00ff, only toward its own grey with a key of no chroma. Measured
// on a picture with antialiased edges, imported once with ff00ff and once with the key
// that import chooses itself, rendered at its own size and read back through preview.
//
// The test prints both figures. With TESSORIN_FRINGE_PREVIEWS=DIR it also writes both
// previews, enlarged four times, as DIR/fringe-ff00ff.png and DIR/fringe-auto.png.
#include "support/temp_dir.h"
#include "tools/png_fixture.h"
#include "tools/tool_process.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace {

using tessorin_test::read_file;
using tessorin_test::Rgba;
using tessorin_test::RgbaPicture;
using tessorin_test::run_tool;
using tessorin_test::TempDir;

constexpr uint32_t kWidth = 128;
constexpr uint32_t kHeight = 64;
constexpr int kSubsamples = 4; // per axis, for the antialiased coverage

struct Shape {
    double cx, cy;         // centre
    double half_w, half_h; // half the extent of the straight part
    double radius;         // of the rounded corners; a disc has no straight part
    Rgba colour;
};

// Overlay-like shapes: a white caption bar, a pale one, an orange and a yellow disc, a
// blue badge.
const Shape kShapes[] = {
    {36, 14, 26, 3, 5, {246, 246, 246, 255}}, {36, 30, 18, 2, 4, {186, 204, 220, 255}},
    {92, 18, 0, 0, 13, {250, 172, 32, 255}},  {20, 50, 0, 0, 10, {255, 214, 90, 255}},
    {82, 48, 28, 4, 7, {20, 84, 168, 255}},
};

bool inside(const Shape &s, double x, double y) {
    const double dx = std::max(std::abs(x - s.cx) - s.half_w, 0.0);
    const double dy = std::max(std::abs(y - s.cy) - s.half_h, 0.0);
    return dx * dx + dy * dy <= s.radius * s.radius;
}

// Each pixel takes the colour of the shape that covers it, with the coverage as alpha.
Rgba antialiased(uint32_t row, uint32_t column) {
    for (const Shape &shape : kShapes) {
        int covered = 0;
        for (int i = 0; i < kSubsamples * kSubsamples; ++i) {
            const double x = column + (i % kSubsamples + 0.5) / kSubsamples;
            const double y = row + (i / kSubsamples + 0.5) / kSubsamples;
            covered += inside(shape, x, y) ? 1 : 0;
        }
        if (covered != 0) {
            Rgba pixel = shape.colour;
            pixel.a = static_cast<uint8_t>(covered * 255 / (kSubsamples * kSubsamples));
            return pixel;
        }
    }
    return {};
}

struct Fringe {
    double shift[3] = {}; // the mean change of red, green and blue: the tint of the edges
    double distance = 0;  // the mean length of the change, tint or not
    int pixels = 0;       // visible pixels whose chroma pair partner is transparent

    double tint() const { return std::hypot(shift[0], shift[1], shift[2]); }
};

// Visible pixels that share their chroma pair (columns 2k and 2k + 1) with a transparent
// one, against the source pixel they show.
Fringe measure(const RgbaPicture &source, const RgbaPicture &preview) {
    Fringe fringe;
    for (uint32_t row = 0; row < kHeight; ++row) {
        for (uint32_t column = 0; column < kWidth; ++column) {
            const Rgba &shown = preview.at(row, column);
            if (shown.a == 0 || preview.at(row, column ^ 1).a != 0) {
                continue;
            }
            const Rgba &drawn = source.at(row, column);
            const double d[3] = {double(shown.r - drawn.r), double(shown.g - drawn.g),
                                 double(shown.b - drawn.b)};
            for (int c = 0; c < 3; ++c) {
                fringe.shift[c] += d[c];
            }
            fringe.distance += std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            ++fringe.pixels;
        }
    }
    for (double &s : fringe.shift) {
        s /= fringe.pixels;
    }
    fringe.distance /= fringe.pixels;
    return fringe;
}

RgbaPicture enlarged(const RgbaPicture &picture, uint32_t factor) {
    return RgbaPicture(
        picture.width * factor, picture.height * factor,
        [&](uint32_t row, uint32_t column) { return picture.at(row / factor, column / factor); });
}

std::string text_of(const std::string &path) {
    const auto bytes = read_file(path);
    return {bytes.begin(), bytes.end() - (bytes.empty() ? 0 : 1)}; // without the newline
}

std::string shift_text(const Fringe &f) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "(%+.0f, %+.0f, %+.0f), length %.0f; mean distance %.0f; %d edge pixels",
                  f.shift[0], f.shift[1], f.shift[2], f.tint(), f.distance, f.pixels);
    return text;
}

// Imports the picture into a folder of its own with `key_options`, renders it at its own
// size and measures the preview. `name` names the preview written for the authoring guide.
Fringe fringe_of(const TempDir &dir, const RgbaPicture &source, const std::string &name,
                 const std::vector<std::string> &key_options) {
    const std::string folder = dir.file(name);
    std::vector<std::string> import = {"import", dir.file("source.png"), folder};
    import.insert(import.end(), key_options.begin(), key_options.end());
    const auto imported = run_tool(import);
    EXPECT_EQ(imported.status, 0) << imported;
    const auto rendered = run_tool({"render", folder, "--target", "128x64", "--max", "128x64"});
    EXPECT_EQ(rendered.status, 0) << rendered;
    const std::string preview = dir.file(name + ".png");
    const auto previewed = run_tool({"preview", folder + "/128x64_128x64", preview});
    EXPECT_EQ(previewed.status, 0) << previewed;
    const RgbaPicture shown = tessorin_test::read_png(preview);
    if (const char *out = std::getenv("TESSORIN_FRINGE_PREVIEWS")) {
        write_png(std::string(out) + "/fringe-" + name + ".png", enlarged(shown, 4));
    }
    const Fringe fringe = measure(source, shown);
    std::cout << "mean edge shift in RGB with the key " << text_of(folder + "/pal") << ": "
              << shift_text(fringe) << "\n";
    return fringe;
}

TEST(ToolFringe, TheAutomaticKeyShiftsEdgePixelsFarLessThanMagenta) {
    const TempDir dir;
    const RgbaPicture source(kWidth, kHeight, antialiased);
    write_png(dir.file("source.png"), source);
    const Fringe magenta = fringe_of(dir, source, "ff00ff", {"--key", "ff00ff"});
    const Fringe automatic = fringe_of(dir, source, "auto", {}); // transparency: auto
    ASSERT_GT(magenta.pixels, 100);
    EXPECT_EQ(automatic.pixels, magenta.pixels) << "the same pixels are transparent";
    // Without a tint of its own, the key leaves each edge pixel with half its chroma: a
    // paler edge, which the mean distance still counts, but no cast of colour.
    EXPECT_LT(automatic.tint(), magenta.tint() / 4);
    EXPECT_LT(automatic.distance, magenta.distance / 2);
}

} // namespace
