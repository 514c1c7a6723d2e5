// Writes the seed corpus of the fuzz targets: make_seeds FOLDER fills FOLDER/overlay_scale,
// FOLDER/request, FOLDER/tool_text and FOLDER/tool_png. The seeds are small valid bitmaps,
// bitmaps with each header field wrong or cut short, the interesting scale steps, colour-key
// texts, platform answers, every kind of folder entry and PNG files of every colour type, each
// on its own so the fuzzer starts from every path.
#include "request_input.h"
#include "scale_input.h"
#include "support/bmp_file.h"
#include "support/temp_dir.h"

#include "folder/overlay_folder.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <zlib.h>

namespace {

using tessorin_fuzz::Entry;
using tessorin_fuzz::RequestInput;
using tessorin_fuzz::ScaleInput;
using tessorin_test::BmpHeader;
using tessorin_test::Picture;

using Bytes = std::vector<uint8_t>;

// A picture with a block of the colour ff00ff in its top-left quarter, to be keyed.
Picture keyed_picture(uint32_t width, uint32_t height) {
    // The halves are whole-number divisions, so a picture one row high gets no keyed pixel at all:
    // 4 x 1 has height / 2 = 0. At 8 x 3 the block is one row of four pixels, and at 4 x 4 it is 2
    // x 2.
    const Picture varied = tessorin_test::varied_picture(width, height);
    return Picture(width, height, [&](uint32_t r, uint32_t c) {
        return r < height / 2 && c < width / 2 ? tessorin_test::Rgb{255, 0, 255} : varied.at(r, c);
    });
}

Bytes bmp(uint32_t width, uint32_t height, const BmpHeader &header = {}) {
    return tessorin_test::bmp_bytes(keyed_picture(width, height), header);
}

Bytes cut(Bytes bytes, std::size_t size) {
    // Works on its own copy of the bytes. A size above the present one would pad with zeros
    // instead of cutting, so callers must pass less than the file's length.
    bytes.resize(size);
    return bytes;
}

// Bitmaps the reader accepts and bitmaps with one thing wrong each.
std::vector<std::pair<std::string, Bytes>> bitmaps() {
    Bytes trailing = bmp(4, 4);
    trailing.insert(trailing.end(), 7, 0xAB);
    // The cut sizes follow from the layout: a 4 x 4 bitmap is 54 header bytes and 4 rows of 12,
    // which need no padding, so 102 in all. Cutting to 97 leaves the pixels five bytes short, and
    // 53 leaves the header one short. With the 108-byte info header the pixels start at 14 + 108 =
    // 122, and one byte of them is dropped. The 65536 x 65536 claim has only 16 bytes behind it,
    // and its pixel count, 2 to the power 32, is 0 in 32-bit arithmetic.
    return {
        {"4x1", bmp(4, 1)},
        {"4x4", bmp(4, 4)},
        {"8x3", bmp(8, 3)},
        {"12x5", bmp(12, 5)},
        {"16x16", bmp(16, 16)},
        {"trailing-bytes", trailing},
        {"ignored-fields",
         bmp(4, 4, {.file_size = 1, .data_offset = 0, .info_size = 12, .image_size = 7})},
        {"v5-info-header", tessorin_test::laid_out_bmp_bytes(keyed_picture(8, 3), 124, 0)},
        {"colour-table", tessorin_test::laid_out_bmp_bytes(keyed_picture(4, 4), 40, 8)},
        {"offset-past-the-end",
         cut(tessorin_test::laid_out_bmp_bytes(keyed_picture(4, 4), 108, 0), 122 + 4 * 4 * 3 - 1)},
        {"signature", bmp(4, 4, {.signature = {'B', 'N'}})},
        {"reserved1", bmp(4, 4, {.reserved1 = 1})},
        {"reserved2", bmp(4, 4, {.reserved2 = 1})},
        {"planes", bmp(4, 4, {.planes = 2})},
        {"bits-per-pixel", bmp(4, 4, {.bits_per_pixel = 32})},
        {"compression", bmp(4, 4, {.compression = 1})},
        {"width-6", bmp(6, 2)},
        {"width-0", bmp(4, 4, {.width = 0})},
        {"height-0", bmp(4, 4, {.height = 0})},
        {"top-down", bmp(4, 4, {.height = -4})},
        {"block-cut-short", cut(bmp(4, 4), 54 + 4 * 4 * 3 - 5)},
        {"header-cut-short", cut(bmp(4, 4), 53)},
        {"claims-65536x65536", cut(bmp(4, 4, {.width = 65536, .height = 65536}), 70)},
        {"empty", {}},
    };
}

// Each pair is the step down, then the step across, in source pixels per output pixel: 1080 rows
// to 480 is 2.25. They are applied to a 4 x 4 bitmap, so 1/16384 asks for 4 * 16384 = 65536 rows,
// one more than 16 bits can hold, while 1/16 asks for 64 x 64.
std::vector<std::pair<std::string, std::pair<float, float>>> steps() {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    return {
        {"half", {0.5f, 0.5f}},
        {"1080-to-480-1920-to-720", {2.25f, 1920.0f / 720}},
        {"100-to-33", {1, 100.0f / 33}},
        {"1920-to-576", {1920.0f / 576, 1}},
        {"minus-zero-y", {-0.0f, 1}},
        {"minus-zero-x", {1, -0.0f}},
        {"zero-y", {0, 1}},
        {"negative-y", {-1, 1}},
        {"negative-x", {1, -2.5f}},
        {"nan-y", {nan, 1}},
        {"inf-x", {1, inf}},
        {"tiny-y", {1e-30f, 1}},
        {"tiny-x", {1, 1e-30f}},
        {"65536-rows", {1.0f / 16384, 1}},
        {"sixteenth", {1.0f / 16, 1.0f / 16}},
    };
}

void write_seed(const std::string &folder, const std::string &name, const Bytes &bytes) {
    // The name goes into the path as it stands, so it must hold no slash, and it must be unique
    // within its folder or two seeds would share one file.
    tessorin_test::write_file(folder + "/" + name, bytes);
}

void scale_seeds(const std::string &folder) {
    // Only one side varies at a time: these bitmaps all go in at step 1, and the steps below all
    // go in with the same valid bitmap, so a bad bitmap never hides a bad step.
    for (const auto &[name, file] : bitmaps()) {
        write_seed(folder, "bmp-" + name, tessorin_fuzz::encode_scale_input({1, 1, file}));
    }
    for (const auto &[name, step] : steps()) {
        const ScaleInput input{step.first, step.second, bmp(4, 4)};
        write_seed(folder, "step-" + name, tessorin_fuzz::encode_scale_input(input));
    }
}

// A 16 x 16 overlay with the key ff00ff, asked for at 8 x 8.
RequestInput plain_request() {
    // The target is half the maximum resolution each way, so the point's 12 halves evenly and its
    // 5 does not. Fields not set here, such as the overlay entry, the flags and the folder length,
    // keep the defaults of RequestInput.
    RequestInput in;
    in.max_width = 16;
    in.max_height = 16;
    in.target_width = 8;
    in.target_height = 8;
    in.pos_y = 12;
    in.pos_x = 5;
    in.bmp = Entry::kFile;
    in.pal = Entry::kFile;
    in.pal_bytes = "ff00ff";
    in.bmp_bytes = bmp(16, 16);
    return in;
}

template <typename Change>
void request_seed(const std::string &folder, const std::string &name, Change change) {
    // Every seed starts from a new plain request and is encoded after the change, so it differs
    // from the plain one only in what the callback sets.
    RequestInput in = plain_request();
    change(in);
    write_seed(folder, name, tessorin_fuzz::encode_request_input(in));
}

void request_seeds(const std::string &folder) {
    for (const char *text : {"ff00ff", "FF00FF", "ff 00 ff", "#ff00ff", "ff00f", "", "ff00",
                             "ff00ff trailing text", "zz00ff"}) {
        // The text itself becomes part of the file name, with a word in place of the empty one, so
        // a text added to the list must not contain a slash.
        request_seed(folder, std::string("pal-") + (*text ? text : "empty"),
                     [&](RequestInput &in) { in.pal_bytes = text; });
    }
    // Width comes first in these pairs. Against the maximum of 16 x 16 they ask for the same size,
    // a different reduction each way, an enlargement by 1.5, nothing, and an enlargement by 16.
    const std::pair<uint32_t, uint32_t> targets[] = {
        {16, 16}, {12, 6}, {24, 24}, {0, 0}, {256, 256}};
    for (const auto &target : targets) {
        const std::string size = std::to_string(target.first) + "x" + std::to_string(target.second);
        request_seed(folder, "target-" + size, [&](RequestInput &in) {
            in.target_width = target.first;
            in.target_height = target.second;
        });
    }
    // Also width first, but signed, so that negative answers can be given. With the target left at
    // 8 x 8, a maximum of 1 x 1 enlarges the 16 x 16 bitmap eight times, to 128 x 128.
    const std::pair<int32_t, int32_t> maxima[] = {{800, 600}, {0, 16},         {16, 0}, {-16, 16},
                                                  {16, -1},   {2147483647, 1}, {1, 1}};
    for (const auto &max : maxima) {
        const std::string size = std::to_string(max.first) + "x" + std::to_string(max.second);
        request_seed(folder, "max-" + size, [&](RequestInput &in) {
            in.max_width = max.first;
            in.max_height = max.second;
        });
    }
    request_seed(folder, "max-none",
                 [](RequestInput &in) { in.flags = tessorin_fuzz::kPlatformWritesNothing; });
    request_seed(folder, "point-wraps", [](RequestInput &in) {
        // Both values overflow 32 bits when multiplied by the target's 8: 0x80000001 * 8 would
        // wrap round to 8.
        in.pos_y = 0xFFFFFFFF;
        in.pos_x = 0x80000001;
    });
    // A row wider than the overlay file can describe: 256 pixels enlarged 256 times.
    request_seed(folder, "65536-wide", [](RequestInput &in) {
        // The height grows only four times, from one row to 4, so the width of 256 * 256 = 65536
        // is the only size out of range. At two bytes a pixel the output would be 512 KiB, below
        // the malloc limit, so that limit does not stop it first.
        in.max_width = 1;
        in.max_height = 1;
        in.target_width = 256;
        in.target_height = 4;
        in.bmp_bytes = bmp(256, 1);
    });
    // Folders of paths so long that the names formed in them fit barely or not at all.
    for (const uint32_t length : {4078u, 4085u, 4086u, 4090u, 4091u, 4092u, 4094u, 4095u}) {
        // In a 4096-byte buffer, a folder of 4091 bytes leaves room for four more characters, such
        // as /bmp, and the closing null; one of 4092 does not.
        request_seed(folder, "folder-length-" + std::to_string(length),
                     [&](RequestInput &in) { in.folder_length = length; });
    }
    request_seed(folder, "dead-writer",
                 [](RequestInput &in) { in.flags = tessorin_fuzz::kDeadWritersTemporary; });
    // The cast relies on the values of Entry running from 0 to kEntryKinds - 1 without gaps. Each
    // seed changes one of the three entries and leaves the other two as in the plain request.
    for (uint8_t kind = 0; kind < tessorin_fuzz::kEntryKinds; ++kind) {
        const std::string suffix = std::to_string(kind);
        const Entry entry = static_cast<Entry>(kind);
        request_seed(folder, "bmp-entry-" + suffix, [&](RequestInput &in) { in.bmp = entry; });
        request_seed(folder, "pal-entry-" + suffix, [&](RequestInput &in) { in.pal = entry; });
        request_seed(folder, "overlay-entry-" + suffix,
                     [&](RequestInput &in) { in.overlay = entry; });
    }
    for (const auto &bitmap : bitmaps()) {
        request_seed(folder, "bmp-" + bitmap.first,
                     [&](RequestInput &in) { in.bmp_bytes = bitmap.second; });
    }
}

// Key texts, an overlay file of 2 x 2 pixels and texts with what terminals act on.
void tool_text_seeds(const std::string &folder) {
    const char *const texts[] = {
        "808080\n",
        "#ff00ff",
        "ff 00 ff",
        "\357\273\277808080", // a byte-order mark before the key
        "x\x1b]0;title\a\r\nok \x1b[2J",
        "\xC2\x9B\xC3\xA9\xFF\xED\xA0\x80",
        "ok\xE2\x80\xA8\xE2\x80\xAE\xEF\xBB\xBF"}; // U+2028, U+202E, U+FEFF
    int n = 0;
    for (const char *text : texts) {
        // Seeds are numbered because the texts hold bytes unfit for names; a text inserted in the
        // middle renumbers those after it. The length comes from strlen, so a text cannot contain
        // a zero byte, and its closing null is not written.
        write_seed(folder, "text-" + std::to_string(n++), Bytes(text, text + std::strlen(text)));
    }
    uint8_t header[tsr::kOverlayHeaderBytes];
    tsr::build_overlay_header(header, 2, 2);
    Bytes overlay(header, header + sizeof header);
    // Two rows of two pixels at two bytes each, the eight bytes that the 2 x 2 header calls for.
    overlay.insert(overlay.end(), {128, 255, 128, 16, 128, 16, 128, 255});
    write_seed(folder, "overlay", overlay);
}

void append_big_endian(Bytes &bytes, uint32_t value) {
    // PNG stores its numbers most significant byte first, unlike the fuzz inputs' own fields:
    // 16385 becomes 0, 0, 0x40, 0x01. The shift must be signed, or the loop would not end.
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<uint8_t>(value >> shift));
    }
}

void append_chunk(Bytes &png, const char *type, const Bytes &data) {
    append_big_endian(png, static_cast<uint32_t>(data.size()));
    // The length counts the data alone, but the checksum covers the type and the data, so the
    // start is taken after the length is written. An empty chunk such as IEND still has its four
    // type bytes to sum.
    const std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    append_big_endian(png, static_cast<uint32_t>(crc32(0, &png[start], png.size() - start)));
}

// A PNG of `rows` (each with its filter byte) in the colour type and depth given, with the
// chunks `extra` (type, data) before the pixels.
Bytes png(uint32_t width, uint32_t height, uint8_t depth, uint8_t colour_type, const Bytes &rows,
          const std::vector<std::pair<const char *, Bytes>> &extra = {}, uint8_t interlace = 0) {
    Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    append_big_endian(header, width);
    append_big_endian(header, height);
    // Nothing checks the header against the rows, which lets a caller describe a picture that its
    // pixels do not match.
    header.insert(header.end(), {depth, colour_type, 0, 0, interlace});
    append_chunk(file, "IHDR", header);
    // The chunks keep the caller's order, so a palette must be listed before its transparency, as
    // PNG requires.
    for (const auto &[type, data] : extra) {
        append_chunk(file, type, data);
    }
    uLongf packed_size = compressBound(rows.size());
    Bytes packed(packed_size);
    compress(packed.data(), &packed_size, rows.data(), rows.size());
    // compress sets packed_size to the bytes it really used; without this cut the unused rest of
    // the bound would end up in the IDAT chunk.
    packed.resize(packed_size);
    append_chunk(file, "IDAT", packed);
    append_chunk(file, "IEND", {});
    return file;
}

// Pictures of each colour type and depth the reader converts, with a palette and its
// transparency, gamma and colour chunks, interlaced rows, an index past the palette, and a
// header larger than the tool's largest side.
void tool_png_seeds(const std::string &folder) {
    // Two rows of a filter byte and two pixels. The second row's filter 1 stores differences from
    // the pixel to the left, so its last pixel decodes to 9+1, 9+2, 9+3, 0+4 = 10, 11, 12, 4.
    const Bytes rgba_rows = {0, 255, 0, 0, 255, 0, 0, 255, 128, 1, 9, 9, 9, 0, 1, 2, 3, 4};
    // Three colours, so the valid indices are 0 to 2 and the 7 used below is past the end.
    const Bytes palette = {255, 0, 255, 0, 0, 0, 255, 255, 255};
    // Depths below 8 pack pixels from the high bits down: 0x1B is the greys 0, 1, 2, 3, of which
    // tRNS makes 1 transparent. The interlaced picture has a filter byte before each row of each
    // pass: one pixel, one pixel, a row of two, two rows of one, then a row of three; passes
    // without pixels take no bytes.
    const std::vector<std::pair<std::string, Bytes>> seeds = {
        {"rgba-2x2", png(2, 2, 8, 6, rgba_rows)},
        {"rgb-3x1", png(3, 1, 8, 2, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9})},
        {"grey16-2x1", png(2, 1, 16, 0, {0, 0x12, 0x34, 0xFF, 0xFF})},
        {"grey-alpha-2x1", png(2, 1, 8, 4, {2, 10, 255, 20, 0})},
        {"grey2-4x1-trns", png(4, 1, 2, 0, {0, 0x1B}, {{"tRNS", {0, 1}}})},
        {"palette4-4x2",
         png(4, 2, 4, 3, {0, 0x01, 0x22, 0, 0x10, 0x02}, {{"PLTE", palette}, {"tRNS", {0}}})},
        {"palette-index-past", png(2, 1, 8, 3, {0, 0, 7}, {{"PLTE", palette}})},
        {"gamma-chrm",
         png(1, 1, 8, 2, {0, 1, 2, 3}, {{"gAMA", {0, 0, 0xB1, 0x8F}}, {"cHRM", Bytes(32, 1)}})},
        {"interlaced-3x3", png(3, 3, 8, 0, {0, 1, 0, 2, 0, 3, 4, 0, 5, 0, 6, 0, 7, 8, 9}, {}, 1)},
        {"too-wide", png(16385, 1, 8, 0, {0, 0})},
    };
    for (const auto &[name, bytes] : seeds) {
        write_seed(folder, name, bytes);
    }
}

std::string make_folder(const std::string &parent, const char *name) {
    const std::string path = parent + "/" + name;
    // mkdir makes one level only, so the parent comes first, and its own parent must exist. The
    // results are ignored because the parent is already there from the second call on.
    mkdir(parent.c_str(), 0755);
    mkdir(path.c_str(), 0755);
    return path;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds FOLDER\n");
        return 2;
    }
    // Nothing is cleared beforehand, so a seed that was renamed or dropped stays in a folder that
    // is filled again.
    scale_seeds(make_folder(argv[1], "overlay_scale"));
    request_seeds(make_folder(argv[1], "request"));
    tool_text_seeds(make_folder(argv[1], "tool_text"));
    tool_png_seeds(make_folder(argv[1], "tool_png"));
    return 0;
}
