// import: turns a PNG into an overlay folder, the bitmap "bmp" of the one kind the library
// accepts and, with a key, the colour-key file "pal", so that no author has to craft
// such a bitmap by hand.
#include "bmp_writer.h"
#include "command.h"
#include "file_io.h"
#include "png_io.h"
#include "tool_error.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string_view>

namespace tessorin_tool {

namespace {

namespace fs = std::filesystem;

constexpr uint8_t kOpaqueFrom = 128; // alpha below half counts as transparent

struct KeyedPicture {
    RgbaImage picture;
    uint64_t transparent = 0;     // source pixels that became the key colour
    uint64_t already_keyed = 0;   // opaque source pixels that had the key colour anyway
    uint32_t padding_columns = 0; // key-coloured columns added on the right
};

bool is_key(const Rgba &pixel, Rgb key) {
    return pixel.r == key.r && pixel.g == key.g && pixel.b == key.b;
}

// The source with transparent pixels in the key colour, padded on the right with the key
// colour to a width that is a multiple of 4.
KeyedPicture keyed_picture(const RgbaImage &source, Rgb key) {
    const Rgba key_pixel{key.r, key.g, key.b, 255};
    const uint32_t width = (source.width() + 3) / 4 * 4;
    KeyedPicture keyed{RgbaImage(width, source.height()), 0, 0, width - source.width()};
    for (uint32_t row = 0; row < source.height(); ++row) {
        for (uint32_t column = 0; column < width; ++column) {
            Rgba &out = keyed.picture.at(row, column);
            if (column >= source.width()) {
                out = key_pixel;
            } else if (const Rgba &in = source.at(row, column); in.a < kOpaqueFrom) {
                out = key_pixel;
                ++keyed.transparent;
            } else {
                out = in;
                keyed.already_keyed += is_key(in, key) ? 1 : 0;
            }
        }
    }
    return keyed;
}

uint64_t count_transparent(const RgbaImage &image) {
    uint64_t count = 0;
    for (uint32_t row = 0; row < image.height(); ++row) {
        for (uint32_t column = 0; column < image.width(); ++column) {
            count += image.at(row, column).a < kOpaqueFrom ? 1 : 0;
        }
    }
    return count;
}

void make_folder(const std::string &directory) {
    std::error_code error;
    fs::create_directories(directory, error);
    if (error || !fs::is_directory(directory)) {
        throw file_error(directory, error ? "cannot create the folder: " + error.message()
                                          : std::string("not a folder"));
    }
}

std::string hex_colour(Rgb key) {
    char text[8];
    std::snprintf(text, sizeof text, "%02x%02x%02x", key.r, key.g, key.b);
    return text;
}

// The library names overlay files "TWxTH_MWxMH", four decimal numbers.
bool is_overlay_name(std::string_view name) {
    std::size_t at = 0;
    auto number = [&] {
        const std::size_t start = at;
        while (at < name.size() && name[at] >= '0' && name[at] <= '9') {
            ++at;
        }
        return at > start;
    };
    auto literal = [&](char c) { return at < name.size() && name[at++] == c; };
    return number() && literal('x') && number() && literal('_') && number() && literal('x') &&
           number() && at == name.size();
}

// Overlay files already in the folder were built from the old bitmap and would keep
// answering requests; they are removed so that the next render builds from the new one.
int remove_cached_overlays(const std::string &directory) {
    int removed = 0;
    for (const auto &entry : fs::directory_iterator(directory)) {
        if (entry.is_regular_file() && is_overlay_name(entry.path().filename().string())) {
            fs::remove(entry.path());
            ++removed;
        }
    }
    return removed;
}

void write_keyed(const std::string &directory, const RgbaImage &source, Rgb key) {
    const KeyedPicture keyed = keyed_picture(source, key);
    write_bytes(directory + "/bmp", bmp_bytes(keyed.picture));
    const std::string key_text = hex_colour(key) + "\n";
    write_bytes(directory + "/pal", {key_text.begin(), key_text.end()});
    std::cout << "wrote " << directory << "/bmp (" << keyed.picture.width() << " x "
              << keyed.picture.height() << ", 24-bit; " << keyed.padding_columns
              << " columns of key padding)\n"
              << "wrote " << directory << "/pal (key " << hex_colour(key) << "; "
              << keyed.transparent << " transparent pixels take the key colour)\n";
    if (keyed.already_keyed != 0) {
        std::cout << "note: " << keyed.already_keyed
                  << " opaque pixels have the key colour and will be transparent too\n";
    }
}

// The library reads only bitmaps whose width is a multiple of 4; without a key there is
// no colour that could pad the picture invisibly.
void check_width(const std::string &png_path, const RgbaImage &source) {
    if (source.width() % 4 != 0) {
        throw file_error(png_path, "width " + std::to_string(source.width()) +
                                       " is not a multiple of 4; give --key RRGGBB to pad it "
                                       "with the key colour");
    }
}

void write_unkeyed(const std::string &directory, const RgbaImage &source) {
    write_bytes(directory + "/bmp", bmp_bytes(source));
    std::cout << "wrote " << directory << "/bmp (" << source.width() << " x " << source.height()
              << ", 24-bit; no key)\n";
    if (const uint64_t transparent = count_transparent(source); transparent != 0) {
        std::cout << "note: " << transparent
                  << " transparent pixels are opaque in the bitmap; give --key to keep them\n";
    }
    // A key file from an earlier import would key colours the author no longer means.
    if (fs::remove(directory + "/pal")) {
        std::cout << "removed " << directory << "/pal from an earlier import\n";
    }
}

int run_import(const Arguments &arguments) {
    const std::string &png_path = arguments.positional[0];
    const std::string &directory = arguments.positional[1];
    std::optional<Rgb> key;
    if (const auto text = arguments.option("--key")) {
        key = parse_colour("--key", *text);
    }
    const RgbaImage source = read_png(png_path);
    if (!key) {
        check_width(png_path, source);
    }
    make_folder(directory);
    if (key) {
        write_keyed(directory, source, *key);
    } else {
        write_unkeyed(directory, source);
    }
    if (const int removed = remove_cached_overlays(directory); removed != 0) {
        std::cout << "removed " << removed << " overlay files built from the previous bmp\n";
    }
    return 0;
}

} // namespace

const Command &import_command() {
    static const Command command{
        "import",
        "import IMAGE.png DIR [--key RRGGBB]",
        "Makes DIR an overlay folder from the picture IMAGE.png (any PNG): writes DIR/bmp,\n"
        "a 24-bit uncompressed bitmap, rows bottom-up, of the kind libtessorin reads.\n\n"
        "  --key RRGGBB   the colour key, written to DIR/pal. Pixels with alpha below 128\n"
        "                 take the key colour, and a width that is not a multiple of 4 is\n"
        "                 padded on the right with it. Without a key the width must be a\n"
        "                 multiple of 4, alpha is ignored and an old DIR/pal is removed.\n\n"
        "Overlay files already in DIR were built from the old bitmap; they are removed.\n",
        2,
        {"--key"},
        run_import};
    return command;
}

} // namespace tessorin_tool
