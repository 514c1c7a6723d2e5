/*
 * Paints a fixed layout of shapes onto a canvas whose coordinates stay in design units, whatever
 * the output size. Each shape is a bounding box, a test for whether a point is inside and a paint
 * that gives the colour at a point; the draw functions combine the three and hand them to
 * Canvas::fill. A later fill replaces the pixels of an earlier one without blending, so within a
 * group the order of fills decides what lies on top. Pixels that no fill reaches keep the alpha 0
 * they started with.
 */
#include "tessorin_tool/picture/sample_picture.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace tessorin_tool {

namespace {

// Shapes and paints work in design units: the 1920 x 1080 grid of the layout.
constexpr double kDesignWidth = 1920;
constexpr double kDesignHeight = 1080;

struct Box {
    double left, top, right, bottom;
};

using Inside = std::function<bool(double x, double y)>;
using Paint = std::function<Rgba(double x, double y)>;

class Canvas {
  public:
    Canvas(uint32_t width, uint32_t height)
        : image_(width, height), scale_x_(width / kDesignWidth), scale_y_(height / kDesignHeight) {}

    // Paints every pixel whose centre lies inside the shape within `box`.
    void fill(const Box &box, const Inside &inside, const Paint &paint) {
        // The ranges are half open: at 1920 wide, a box from 96 to 456 covers columns 96 to 455.
        // Boxes that share an edge therefore neither overlap nor leave a gap.
        const uint32_t first_row = to_pixel(box.top, scale_y_, image_.height());
        const uint32_t end_row = to_pixel(box.bottom, scale_y_, image_.height());
        const uint32_t first_column = to_pixel(box.left, scale_x_, image_.width());
        const uint32_t end_column = to_pixel(box.right, scale_x_, image_.width());
        for (uint32_t row = first_row; row < end_row; ++row) {
            for (uint32_t column = first_column; column < end_column; ++column) {
                // Takes the pixel centre back to design units: at 960 wide the scale is 0.5, so
                // column 48 gives 48.5 / 0.5 = 97. A side of zero pixels leaves the loops empty,
                // so there is no division by a zero scale.
                const double x = (column + 0.5) / scale_x_;
                const double y = (row + 0.5) / scale_y_;
                if (inside(x, y)) {
                    image_.at(row, column) = paint(x, y);
                }
            }
        }
    }

    // Moves the pixels out, so the canvas must not be painted on afterwards.
    RgbaImage take() { return std::move(image_); }

  private:
    // The first pixel whose centre lies at or past the design coordinate. Clamping comes before
    // the cast, because converting a negative double to an unsigned type is undefined.
    static uint32_t to_pixel(double design, double scale, uint32_t limit) {
        return static_cast<uint32_t>(
            std::clamp(std::ceil(design * scale - 0.5), 0.0, static_cast<double>(limit)));
    }

    RgbaImage image_;
    double scale_x_;
    double scale_y_;
};

uint8_t channel(double value) {
    return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

// Values of t outside 0 to 1 give the end colours. The alphas of both inputs are ignored and the
// result is opaque; 18 to 36 at t = 0.5 gives 27.
Rgba mix(Rgba from, Rgba to, double t) {
    t = std::clamp(t, 0.0, 1.0);
    auto blend = [t](uint8_t a, uint8_t b) { return channel(a + (b - a) * t); };
    return {blend(from.r, to.r), blend(from.g, to.g), blend(from.b, to.b), 255};
}

// Hue 0 to 1 around the colour wheel at full saturation and 90% value.
Rgba hue(double h) {
    // For h = 0.25 the sector is 1.5, so case 1 applies with f = 0.5 and the colour is 115, 230,
    // 0. At h = 1 the sector is 6, which the remainder turns into case 0, so both ends of the
    // range are the same red.
    const double sector = h * 6;
    const double f = sector - std::floor(sector);
    const double v = 230;
    const double rising = v * f;
    const double falling = v * (1 - f);
    switch (static_cast<int>(std::floor(sector)) % 6) {
    case 0:
        return {channel(v), channel(rising), 0, 255};
    case 1:
        return {channel(falling), channel(v), 0, 255};
    case 2:
        return {0, channel(v), channel(rising), 255};
    case 3:
        return {0, channel(falling), channel(v), 255};
    case 4:
        return {channel(rising), 0, channel(v), 255};
    default:
        return {channel(v), 0, channel(falling), 255};
    }
}

Inside everywhere() {
    return [](double, double) { return true; };
}

Inside rounded(const Box &box, double radius) {
    return [box, radius](double x, double y) {
        // Distance to the box shrunk by the radius on each side; it is zero alongside the straight
        // edges, so only the corners are rounded. For the badge's corner point (96, 54) with
        // radius 24, both distances are 24 and 1152 exceeds 576, which puts it outside.
        const double dx = std::max({box.left + radius - x, 0.0, x - (box.right - radius)});
        const double dy = std::max({box.top + radius - y, 0.0, y - (box.bottom - radius)});
        return dx * dx + dy * dy <= radius * radius;
    };
}

// Both limits are inclusive, and an inner radius of 0 makes a full disc.
Inside ring(double cx, double cy, double inner, double outer) {
    return [=](double x, double y) {
        const double d = std::hypot(x - cx, y - cy);
        return d >= inner && d <= outer;
    };
}

Paint solid(Rgba colour) {
    return [colour](double, double) { return colour; };
}

// The capture copies the box itself although the parameter is a reference, so the paint does not
// depend on the caller's box staying alive.
Paint vertical(const Box &box, Rgba top, Rgba bottom) {
    return
        [=](double, double y) { return mix(top, bottom, (y - box.top) / (box.bottom - box.top)); };
}

Paint horizontal(const Box &box, Rgba left, Rgba right) {
    return
        [=](double x, double) { return mix(left, right, (x - box.left) / (box.right - box.left)); };
}

Paint radial(double cx, double cy, double radius, Rgba centre, Rgba edge) {
    return
        [=](double x, double y) { return mix(centre, edge, std::hypot(x - cx, y - cy) / radius); };
}

Box circle_box(double cx, double cy, double radius) {
    return {cx - radius, cy - radius, cx + radius, cy + radius};
}

// Top left: a channel badge, a glowing disc and three lines standing in for its name.
void draw_badge(Canvas &canvas) {
    const Box badge{96, 54, 456, 174};
    canvas.fill(badge, rounded(badge, 24), vertical(badge, {18, 32, 84, 255}, {36, 84, 168, 255}));
    const Box disc = circle_box(156, 114, 42);
    canvas.fill(disc, ring(156, 114, 0, 42),
                radial(156, 114, 42, {255, 214, 90, 255}, {226, 104, 20, 255}));
    // Right ends of the three lines, each shorter than the one above.
    const double ends[] = {426, 384, 318};
    for (int line = 0; line < 3; ++line) {
        const Box bar{222, 82.0 + 24 * line, ends[line], 94.0 + 24 * line};
        canvas.fill(bar, rounded(bar, 6), solid({236, 238, 242, 255}));
    }
}

// Top right: the seven 75% colour bars over a grey ramp from black to white.
void draw_bars(Canvas &canvas) {
    const Rgba bars[] = {{191, 191, 191, 255}, {191, 191, 0, 255}, {0, 191, 191, 255},
                         {0, 191, 0, 255},     {191, 0, 191, 255}, {191, 0, 0, 255},
                         {0, 0, 191, 255}};
    const double left = 1344;
    const double width = 480.0 / 7;
    for (int bar = 0; bar < 7; ++bar) {
        // A bar's right edge is computed by the same expression as the next bar's left edge, so
        // both round to the same column although the width, about 68.57, is not whole.
        const Box box{left + width * bar, 54, left + width * (bar + 1), 254};
        canvas.fill(box, everywhere(), solid(bars[bar]));
    }
    const Box ramp{left, 254, left + 480, 294};
    canvas.fill(ramp, everywhere(), horizontal(ramp, {0, 0, 0, 255}, {255, 255, 255, 255}));
}

// Centre: a ring running once round the colour wheel, transparent inside.
void draw_hue_ring(Canvas &canvas) {
    const double cx = 960;
    const double cy = 470;
    canvas.fill(circle_box(cx, cy, 180), ring(cx, cy, 120, 180), [=](double x, double y) {
        // atan2 gives -pi to pi, which becomes 0 to 1. The red seam lies on the left, and the
        // rightmost point gets 0.5, which is cyan.
        return hue(std::atan2(y - cy, x - cx) / (2 * std::numbers::pi) + 0.5);
    });
}

// Bottom: a caption banner with a tab above it and two lines of "text".
void draw_banner(Canvas &canvas) {
    const Box tab{96, 796, 720, 856};
    // Painted before the banner, which starts at 826 and covers most of the tab's lower half.
    canvas.fill(tab, rounded(tab, 20), solid({250, 172, 32, 255}));
    const Box banner{96, 826, 1824, 1010};
    canvas.fill(banner, rounded(banner, 32),
                horizontal(banner, {0, 128, 128, 255}, {20, 36, 96, 255}));
    const Box title{160, 870, 1100, 906};
    canvas.fill(title, rounded(title, 10), solid({246, 246, 246, 255}));
    const Box subtitle{160, 934, 820, 958};
    canvas.fill(subtitle, rounded(subtitle, 8), solid({186, 204, 220, 255}));
}

} // namespace

RgbaImage draw_sample_picture(uint32_t width, uint32_t height) {
    Canvas canvas(width, height); // starts fully transparent
    draw_badge(canvas);
    draw_bars(canvas);
    draw_hue_ring(canvas);
    draw_banner(canvas);
    return canvas.take();
}

} // namespace tessorin_tool
