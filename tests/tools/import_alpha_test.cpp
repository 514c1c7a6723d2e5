// import and partly transparent pixels: it counts the pixels of alpha 1 to 254 it meets and
// says what it made of them, cut at the default or a given alpha threshold, flattened over
// a background colour with correctly rounded straight-alpha compositing, or kept opaque.
#include "support/temp_dir.h"
#include "tools/imported_folder.h"
#include "tools/png_fixture.h"
#include "tools/tool_process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

using tessorin_test::Rgba;
using tessorin_test::RgbaPicture;
using tessorin_test::run_tool;
using tessorin_test::TempDir;
using tessorin_test::write_png;
using testing::HasSubstr;

// 256 x 4: every alpha from 0 (column 0) to 255 (column 255), in four rows of colours:
// white, black, a blue, and a row whose colour runs with the column.
Rgba every_alpha(uint32_t row, uint32_t column) {
    const auto a = static_cast<uint8_t>(column);
    const Rgba colours[] = {{255, 255, 255, a},
                            {0, 0, 0, a},
                            {10, 128, 250, a},
                            {a, static_cast<uint8_t>(255 - a), 77, a}};
    return colours[row];
}

constexpr Rgba kBackground{0x20, 0x40, 0x60, 255}; // --flatten 204060

// (C x A + B x (255 - A)) / 255 to the nearest integer, worked out in floating point.
uint8_t composited(uint8_t c, uint8_t b, uint8_t a) {
    return static_cast<uint8_t>(std::lround((c * a + b * (255.0 - a)) / 255.0));
}

Rgba own(const Rgba &p) {
    return {p.r, p.g, p.b, 255};
}

Rgba flattened(const Rgba &p) {
    return {composited(p.r, kBackground.r, p.a), composited(p.g, kBackground.g, p.a),
            composited(p.b, kBackground.b, p.a), 255};
}

// What a source pixel becomes in the bitmap; nothing for a transparent (keyed) one.
using Expected = std::optional<Rgba> (*)(const Rgba &);

struct AlphaCase {
    const char *name;
    std::vector<std::string> options;
    Expected expected;
    std::string said;
    int transparent; // -1: no key file
};

TEST(ToolImportAlpha, SaysWhatItMadeOfThePartlyTransparentPixels) {
    const AlphaCase cases[] = {
        {"the default threshold",
         {},
         [](const Rgba &p) { return p.a < 128 ? std::nullopt : std::optional(own(p)); },
         "partly transparent: 1016 pixels of alpha 1 to 254: 508 below alpha 128 made "
         "transparent, 508 opaque in their own colour (--threshold A moves the cut",
         4 * 128},
        {"a given threshold",
         {"--threshold", "200"},
         [](const Rgba &p) { return p.a < 200 ? std::nullopt : std::optional(own(p)); },
         "partly transparent: 1016 pixels of alpha 1 to 254: 796 below alpha 200 made "
         "transparent, 220 opaque in their own colour",
         4 * 200},
        {"flattened",
         {"--flatten", "204060"},
         [](const Rgba &p) { return p.a == 0 ? std::nullopt : std::optional(flattened(p)); },
         "partly transparent: 1016 pixels of alpha 1 to 254, flattened over 204060 and so "
         "opaque\n",
         4},
        {"flattened and opaque",
         {"--flatten", "204060", "--opaque"},
         [](const Rgba &p) { return std::optional(flattened(p)); },
         "flattened over 204060 and so opaque; the 4 pixels of alpha 0 take 204060 (--opaque)",
         -1},
        {"opaque",
         {"--opaque"},
         [](const Rgba &p) { return std::optional(own(p)); },
         "partly transparent: 1016 pixels of alpha 1 to 254, opaque in their own colour "
         "(--opaque ignores alpha)",
         -1},
    };
    const RgbaPicture source(256, 4, every_alpha);
    for (const AlphaCase &c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir dir;
        const std::string folder = dir.file("ovl");
        write_png(dir.file("in.png"), source);
        std::vector<std::string> import = {"import", dir.file("in.png"), folder};
        import.insert(import.end(), c.options.begin(), c.options.end());
        const auto run = run_tool(import);
        ASSERT_EQ(run.status, 0) << run;
        EXPECT_THAT(run.out, HasSubstr(c.said)) << run;

        const auto pal = tessorin_test::key_file(folder);
        ASSERT_EQ(pal.has_value(), c.transparent >= 0) << run;
        if (pal) {
            EXPECT_THAT(run.out, HasSubstr("; " + std::to_string(c.transparent) +
                                           " transparent pixels take the key colour"))
                << run;
        }
        const Rgba key_pixel = pal ? tessorin_test::key_pixel(*pal) : Rgba{};
        const RgbaPicture written = tessorin_test::read_imported_bitmap(folder);
        ASSERT_EQ(written.width, source.width);
        for (uint32_t row = 0; row < source.height; ++row) {
            for (uint32_t column = 0; column < source.width; ++column) {
                const Rgba &in = source.at(row, column);
                const auto want = c.expected(in);
                SCOPED_TRACE(testing::Message() << "source " << in);
                ASSERT_TRUE(want || pal);
                EXPECT_EQ(written.at(row, column), want ? *want : key_pixel);
                if (want && pal) {
                    EXPECT_NE(*want, key_pixel) << "an opaque pixel in the key colour";
                }
            }
        }
    }
}

} // namespace

// An overlay without one opaque pixel shows nothing, which is never what an author means:
// import warns with the warnings' status (quiet too), and check says it of the folder.
TEST(ToolImportAlpha, WarnsWhenNoPixelIsLeftOpaque) {
    const struct {
        const char *name;
        Rgba pixel;
        std::vector<std::string> options;
        const char *said; // by import; empty: no warning
    } cases[] = {
        {"alpha below the threshold",
         {10, 20, 30, 100},
         {"--threshold", "200"},
         "all 32 pixels are transparent (alpha below 200), so every overlay of "},
        {"the key that every pixel has",
         {200, 200, 200, 255},
         {"--key", "c8c8c8", "--allow-key-in-picture"},
         "all 32 pixels are transparent (those of the key colour too), so every overlay of "},
        {"alpha above the threshold", {10, 20, 30, 100}, {"--threshold", "90"}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir dir;
        write_png(dir.file("in.png"),
                  RgbaPicture(8, 4, [&](uint32_t, uint32_t) { return c.pixel; }));
        const std::string folder = dir.file("ovl");
        std::vector<std::string> import = {"import", dir.file("in.png"), folder};
        import.insert(import.end(), c.options.begin(), c.options.end());
        const bool warned = *c.said != '\0';
        const auto run = run_tool(import);
        EXPECT_EQ(run.status, warned ? 3 : 0) << run;
        EXPECT_EQ(run.err.find("warning") != std::string::npos, warned) << run;
        if (warned) {
            EXPECT_THAT(run.err, HasSubstr(c.said + folder + " shows nothing")) << run;
            import.push_back("-q");
            const auto quiet = run_tool(import);
            EXPECT_EQ(quiet.status, 3) << quiet;
            EXPECT_EQ(quiet.out + quiet.err, "") << quiet;
        }
        const auto check = run_tool({"check", folder});
        EXPECT_EQ(check.status, warned ? 3 : 0) << check;
        EXPECT_EQ(check.out.find("warning  " + folder +
                                 "/bmp: all 32 pixels have the key colour") != std::string::npos,
                  warned)
            << check;
    }
}

// A --threshold that meets no pixel of alpha 1 to 254 changes nothing, and import says so;
// a picture without such pixels gets no line about them.
TEST(ToolImportAlpha, SaysNothingOfPartlyTransparentPixelsWhereThereAreNone) {
    const TempDir dir;
    write_png(dir.file("in.png"), RgbaPicture(8, 4, [](uint32_t, uint32_t column) {
                  return Rgba{10, 20, 30, column < 4 ? uint8_t{255} : uint8_t{0}};
              }));
    const auto plain = run_tool({"import", dir.file("in.png"), dir.file("ovl")});
    EXPECT_EQ(plain.status, 0) << plain;
    EXPECT_THAT(plain.out + plain.err, testing::Not(HasSubstr("partly transparent"))) << plain;
    EXPECT_THAT(plain.out, HasSubstr("; 16 transparent pixels take the key colour)")) << plain;
    const auto cut = run_tool({"import", dir.file("in.png"), dir.file("ovl"), "--threshold", "9"});
    EXPECT_EQ(cut.status, 0) << cut;
    EXPECT_THAT(cut.err, HasSubstr("note: no pixel has alpha 1 to 254, so --threshold changes "
                                   "nothing"))
        << cut;
}
