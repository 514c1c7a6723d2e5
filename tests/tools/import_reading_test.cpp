// import says what reading does to a picture: 16-bit samples reduced to 8 bits, gamma and
// colour-profile chunks ignored (the samples arrive as stored), and it refuses a palette
// index that the palette does not hold. The PNG files are written chunk by chunk here, so
// that they can hold what an encoder would not write.
#include "support/temp_dir.h"
#include "tools/imported_folder.h"
#include "tools/png_fixture.h"
#include "tools/tool_process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <zlib.h>

#include <filesystem>

namespace {

using tessorin_test::Rgba;
using tessorin_test::run_tool;
using tessorin_test::TempDir;
using testing::HasSubstr;
using testing::Not;

using Bytes = std::vector<uint8_t>;

void put32(Bytes &bytes, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<uint8_t>(value >> shift));
    }
}

void put_chunk(Bytes &file, const char *type, const Bytes &data) {
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    put32(file, static_cast<uint32_t>(data.size()));
    file.insert(file.end(), body.begin(), body.end());
    put32(file, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

struct PngFile {
    uint32_t width;
    uint8_t bit_depth;
    uint8_t colour_type; // 2 RGB, 3 palette
    Bytes row;           // the one row's bytes, without its filter byte
    std::vector<std::pair<const char *, Bytes>> chunks; // before IDAT: PLTE, gAMA, ...
};

Bytes png_bytes(const PngFile &png) {
    Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes header;
    put32(header, png.width);
    put32(header, 1);
    header.insert(header.end(), {png.bit_depth, png.colour_type, 0, 0, 0});
    put_chunk(file, "IHDR", header);
    for (const auto &[type, data] : png.chunks) {
        put_chunk(file, type, data);
    }
    Bytes raw = {0}; // filter: none
    raw.insert(raw.end(), png.row.begin(), png.row.end());
    Bytes packed(compressBound(static_cast<uLong>(raw.size())));
    uLongf packed_size = static_cast<uLongf>(packed.size());
    compress(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()));
    packed.resize(packed_size);
    put_chunk(file, "IDAT", packed);
    put_chunk(file, "IEND", {});
    return file;
}

Bytes be32(uint32_t value) {
    Bytes bytes;
    put32(bytes, value);
    return bytes;
}

// The chromaticities of sRGB, x and y times 100000: white, red, green, blue.
Bytes srgb_chromaticities() {
    Bytes bytes;
    for (uint32_t value : {31270u, 32900u, 64000u, 33000u, 30000u, 60000u, 15000u, 6000u}) {
        put32(bytes, value);
    }
    return bytes;
}

const Bytes kRgbRow = {10, 20, 30, 40, 50, 60, 70, 80, 90, 255, 0, 128};
const std::vector<Rgba> kRgbPixels = {
    {10, 20, 30, 255}, {40, 50, 60, 255}, {70, 80, 90, 255}, {255, 0, 128, 255}};
const Bytes kPalette = {255, 0, 0, 0, 255, 0, 0, 0, 255}; // red, green, blue

struct ReadCase {
    const char *name;
    PngFile png;
    std::vector<Rgba> pixels; // what the bitmap holds
    std::string note;         // "" for none
};

TEST(ToolImportReading, SaysWhatReadingDoesToThePicture) {
    const ReadCase cases[] = {
        {"8-bit RGB", {4, 8, 2, kRgbRow, {}}, kRgbPixels, ""},
        {"16-bit RGB",
         {4,
          16,
          2,
          {0x0a, 0x0a, 0x14, 0x14, 0x1e, 0x1e, 0x28, 0x28, 0x32, 0x32, 0x3c, 0x3c,
           0x46, 0x46, 0x50, 0x50, 0x5a, 0x5a, 0xff, 0xff, 0x00, 0x00, 0x80, 0x80},
          {}},
         kRgbPixels,
         "16-bit samples reduced to 8 bits"},
        {"a gamma of 1.0",
         {4, 8, 2, kRgbRow, {{"gAMA", be32(100000)}}},
         kRgbPixels,
         "gAMA chunk ignored, not applied"},
        {"the gamma of sRGB", {4, 8, 2, kRgbRow, {{"gAMA", be32(45455)}}}, kRgbPixels, ""},
        {"sRGB with its gamma and chromaticities",
         {4,
          8,
          2,
          kRgbRow,
          {{"sRGB", {0}}, {"gAMA", be32(45455)}, {"cHRM", srgb_chromaticities()}}},
         kRgbPixels,
         ""},
        {"gamma and chromaticities without sRGB",
         {4, 8, 2, kRgbRow, {{"gAMA", be32(100000)}, {"cHRM", srgb_chromaticities()}}},
         kRgbPixels,
         "gAMA, cHRM chunks ignored, not applied"},
        {"a 2-bit palette",
         {4, 2, 3, {0b00011000}, {{"PLTE", kPalette}}},
         {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 0, 0, 255}},
         ""},
    };
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir dir;
        tessorin_test::write_file(dir.file("in.png"), png_bytes(c.png));
        const auto run = run_tool({"import", dir.file("in.png"), dir.file("ovl"), "--opaque"});
        ASSERT_EQ(run.status, 0) << run;
        const auto written = tessorin_test::read_imported_bitmap(dir.file("ovl"));
        EXPECT_EQ(written.pixels, c.pixels);
        if (c.note.empty()) {
            EXPECT_THAT(run.err, Not(HasSubstr("note"))) << run;
        } else {
            EXPECT_THAT(run.err, HasSubstr("note: " + dir.file("in.png") + ": " + c.note)) << run;
        }
    }
}

TEST(ToolImportReading, RefusesAPaletteIndexPastThePalette) {
    const TempDir dir;
    const PngFile png{4, 8, 3, {0, 1, 3, 2}, {{"PLTE", kPalette}}};
    tessorin_test::write_file(dir.file("in.png"), png_bytes(png));
    const auto run = run_tool({"import", dir.file("in.png"), dir.file("ovl"), "--opaque"});
    EXPECT_EQ(run.status, 1) << run;
    EXPECT_THAT(run.err, HasSubstr(dir.file("in.png") +
                                   ": palette index 3 at 0,2 (y,x) lies past the palette's 3 "
                                   "colours"))
        << run;
    EXPECT_FALSE(std::filesystem::exists(dir.file("ovl") + "/bmp"));
}

} // namespace

namespace {

// A PNG that ends before its picture does is said to be cut short, naming the file, where
// libpng says only "Read Error"; a fault in the data keeps libpng's own words.
TEST(ToolImportReading, SaysThatAPngIsCutShort) {
    const TempDir dir;
    tessorin_test::write_png(dir.file("whole.png"),
                             tessorin_test::RgbaPicture(64, 64, [](uint32_t row, uint32_t column) {
                                 return tessorin_test::Rgba{static_cast<uint8_t>(row * 4),
                                                            static_cast<uint8_t>(column * 4), 9,
                                                            255};
                             }));
    const auto bytes = tessorin_test::read_file(dir.file("whole.png"));
    for (const std::size_t length : {std::size_t{40}, bytes.size() / 2, bytes.size() - 13}) {
        SCOPED_TRACE(length);
        tessorin_test::write_file(dir.file("cut.png"), {bytes.begin(), bytes.begin() + length});
        const auto run = run_tool({"import", dir.file("cut.png"), dir.file("ovl")});
        EXPECT_EQ(run.status, 1) << run;
        EXPECT_THAT(run.err, HasSubstr(dir.file("cut.png") +
                                       ": cut short: the file ends before the picture does"))
            << run;
        EXPECT_THAT(run.err, Not(HasSubstr("Read Error"))) << run;
    }
}

} // namespace
