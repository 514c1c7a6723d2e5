// import: turns a PNG into an overlay folder, the bitmap "bmp" of the one kind the library
// accepts and, with a key, the colour-key file "pal", so that no author has to craft
// such a bitmap by hand.
#include "bmp_writer.h"
#include "colour_key.h"
#include "command.h"
#include "file_io.h"
#include "overlay_folder.h"
#include "png_io.h"
#include "tool_error.h"

#include <filesystem>
#include <iostream>
#include <optional>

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
                keyed.already_keyed += is_key(in, key) ? 1u : 0u;
            }
        }
    }
    return keyed;
}

uint64_t count_transparent(const RgbaImage &image) {
    uint64_t count = 0;
    for (uint32_t row = 0; row < image.height(); ++row) {
        for (uint32_t column = 0; column < image.width(); ++column) {
            count += image.at(row, column).a < kOpaqueFrom ? 1u : 0u;
        }
    }
    return count;
}

void make_folder(const std::string &directory) {
    std::error_code error;
    const bool created = fs::create_directories(directory, error);
    if (error || !fs::is_directory(directory)) {
        throw file_error(directory, error ? "cannot create the folder: " + error.message()
                                          : std::string("not a folder"));
    }
    if (created) {
        std::cout << "created folder " << directory << "\n";
    }
}

// Overlay files already in the folder were built from the old bitmap and would keep
// answering requests; they are removed so that the next render builds from the new one.
int remove_cached_overlays(const std::string &directory) {
    int removed = 0;
    for (const auto &entry : fs::directory_iterator(directory)) {
        if (entry.is_regular_file() && parse_overlay_name(entry.path().filename().string())) {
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
                                       " is not a multiple of 4; give --key RRGGBB or --key "
                                       "auto to pad it with a key colour");
    }
}

void write_unkeyed(const std::string &directory, const RgbaImage &source) {
    write_bytes(directory + "/bmp", bmp_bytes(source));
    std::cout << "wrote " << directory << "/bmp (" << source.width() << " x " << source.height()
              << ", 24-bit; no key)\n";
    // A key file from an earlier import would key colours the author no longer means.
    if (fs::remove(directory + "/pal")) {
        std::cout << "removed " << directory << "/pal from an earlier import\n";
    }
}

// The colours that stay in the bitmap: those of the pixels that are not made transparent.
ColourSet opaque_colours(const RgbaImage &source) {
    ColourSet used;
    for (uint32_t row = 0; row < source.height(); ++row) {
        for (uint32_t column = 0; column < source.width(); ++column) {
            if (const Rgba &pixel = source.at(row, column); pixel.a >= kOpaqueFrom) {
                used.add({pixel.r, pixel.g, pixel.b});
            }
        }
    }
    return used;
}

Rgb automatic_key(const std::string &png_path, const RgbaImage &source) {
    const auto choice = choose_key(opaque_colours(source));
    if (!choice) {
        throw file_error(png_path, "uses every colour, so no colour is left for a key; give "
                                   "--opaque to keep transparent pixels opaque");
    }
    std::cout << "key " << hex_colour(choice->key) << " chosen automatically: "
              << (choice->grey ? "a grey that the picture does not use (no chroma, so no "
                                 "colour fringe at the transparent edges)"
                               : "every grey is used, so the unused colour of least chroma")
              << "\n";
    return choice->key;
}

// The key to write, if any: the one given, "auto", or for a picture with transparent
// pixels and no --key, the automatic one unless --opaque keeps them opaque.
std::optional<Rgb> key_for(const Arguments &arguments, const RgbaImage &source) {
    const auto text = arguments.option("--key");
    const bool opaque = arguments.flag("--opaque");
    if (text && opaque) {
        throw UsageError("--opaque keeps every pixel opaque and takes no --key");
    }
    const std::string &png_path = arguments.positional[0];
    if (text && *text != "auto") {
        const Rgb key = parse_colour("--key", *text);
        if (has_strong_chroma(key)) {
            std::cout << "warning: key " << hex_colour(key)
                      << " has strong chroma, which tints every visible pixel that shares a "
                         "chroma pair with a transparent one; --key auto chooses a grey\n";
        }
        return key;
    }
    if (text || (!opaque && count_transparent(source) != 0)) {
        return automatic_key(png_path, source);
    }
    check_width(png_path, source);
    return std::nullopt;
}

int run_import(const Arguments &arguments) {
    const std::string &directory = arguments.positional[1];
    const RgbaImage source = read_png(arguments.positional[0]);
    const std::optional<Rgb> key = key_for(arguments, source);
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
        "import IMAGE.png DIR [--key RRGGBB | --key auto | --opaque]",
        "Makes DIR an overlay folder from the picture IMAGE.png (any PNG): writes DIR/bmp,\n"
        "a 24-bit uncompressed bitmap, rows bottom-up, of the kind libtessorin reads, and\n"
        "creates DIR if needed (and says so).\n\n"
        "  --key RRGGBB   the colour key, written to DIR/pal. Pixels with alpha below 128\n"
        "                 take the key colour, and a width that is not a multiple of 4 is\n"
        "                 padded on the right with it. A keyed pixel gives the chroma pair\n"
        "                 it shares with its neighbour the key's chroma, so a key of strong\n"
        "                 chroma (ff00ff, say) tints the visible pixels beside transparent\n"
        "                 ones; import warns about such a key.\n"
        "  --key auto     chooses the key: among the colours the picture does not use, one\n"
        "                 of the smallest chroma, which is the unused grey farthest from\n"
        "                 the picture's colours when a grey is unused. It says which.\n"
        "                 This is what import does for a picture with transparent pixels\n"
        "                 when no --key is given.\n"
        "  --opaque       no key: alpha is ignored, the width must be a multiple of 4, and\n"
        "                 an old DIR/pal is removed. Also what happens to a picture without\n"
        "                 transparent pixels when no --key is given.\n\n"
        "Overlay files already in DIR were built from the old bitmap; they are removed.\n",
        2,
        {.options = {"--key"}, .flags = {"--opaque"}},
        run_import};
    return command;
}

} // namespace tessorin_tool
