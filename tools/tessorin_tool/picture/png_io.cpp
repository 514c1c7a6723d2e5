#include "tessorin_tool/picture/png_io.h"

#include "tessorin_tool/folder/opened_folder.h"
#include "tessorin_tool/text/command_line.h"
#include "tessorin_tool/text/messages.h"
#include "tessorin_tool/text/tool_error.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace tessorin_tool {

namespace {

// libpng reports errors by calling back and never returning: the callback keeps the
// message and jumps back to the setjmp of the phase that was running.
struct PngFailure {
    char message[256] = "";
};

[[noreturn]] void on_png_error(png_structp png, png_const_charp message) {
    auto *failure = static_cast<PngFailure *>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", message);
    png_longjmp(png, 1);
}

// Warnings (unknown chunks, odd gamma values) do not stop a picture from being read; they
// are passed on.
void on_png_warning(png_structp, png_const_charp message) {
    warn(std::string("libpng: ") + message);
}

struct FileCloser {
    void operator()(std::FILE *file) const {
        if (file != stdin) {
            std::fclose(file);
        }
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Standard input for "-"; else the regular file `path`, looked at before it is opened, so
// that a FIFO or a device is refused at once.
File open_for_reading(const std::string &path) {
    if (is_standard_stream(path)) {
        return File(stdin);
    }
    OpenFile opened = open_regular(AT_FDCWD, path, path);
    File file(fdopen(opened.fd, "rb"));
    if (!file) {
        throw file_error(path, std::strerror(errno));
    }
    opened.fd.release(); // the stream owns it now
    trace("reading", path);
    return file;
}

class PngReader {
  public:
    explicit PngReader(PngFailure &failure)
        : png_(png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, on_png_error,
                                      on_png_warning)),
          info_(png_ ? png_create_info_struct(png_) : nullptr) {
        if (info_ == nullptr) {
            png_destroy_read_struct(&png_, nullptr, nullptr);
            throw std::bad_alloc();
        }
    }
    ~PngReader() { png_destroy_read_struct(&png_, &info_, nullptr); }
    PngReader(const PngReader &) = delete;
    PngReader &operator=(const PngReader &) = delete;

    png_structp png() const { return png_; }
    png_infop info() const { return info_; }

  private:
    png_structp png_;
    png_infop info_;
};

// Runs `step`, a call into libpng that holds no object with a destructor, under a setjmp,
// so that the jump back from an error skips nothing that needs cleaning up; false after an
// error.
template <typename Step> bool guarded(png_structp png, Step step) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    step();
    return true;
}

// What the file's chunks before the pixels say of the picture as stored.
struct StoredLayout {
    int bit_depth = 0;
    png_uint_32 colour_chunks = 0; // PNG_INFO_gAMA, _cHRM, _sRGB, _iCCP as present
    png_fixed_point gamma = 0;
};

// Reads the header and sets up the transforms: to 8-bit RGBA, or for a palette picture to
// one byte per index.
void read_header(png_structp png, png_infop info, std::FILE *file, StoredLayout *stored) {
    png_init_io(png, file);
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    stored->bit_depth = png_get_bit_depth(png, info);
    stored->colour_chunks =
        png_get_valid(png, info, PNG_INFO_gAMA | PNG_INFO_cHRM | PNG_INFO_sRGB | PNG_INFO_iCCP);
    png_get_gAMA_fixed(png, info, &stored->gamma);
    if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE) {
        png_set_packing(png);
    } else {
        png_set_expand(png);   // low-bit grey, tRNS
        png_set_scale_16(png); // 16-bit samples to 8
        png_set_gray_to_rgb(png);
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER); // opaque where the file has no alpha
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
}

// The chunks that would change the colours, were they applied. An sRGB chunk, or the gamma
// of sRGB (1/2.2), says that the stored values are what a display shows anyway.
std::vector<std::string> colour_correction(const StoredLayout &stored) {
    constexpr png_fixed_point kSrgbGamma = 45455;
    const bool srgb = (stored.colour_chunks & PNG_INFO_sRGB) != 0;
    std::vector<std::string> chunks;
    if ((stored.colour_chunks & PNG_INFO_gAMA) != 0 && !srgb && stored.gamma != kSrgbGamma) {
        chunks.emplace_back("gAMA");
    }
    if ((stored.colour_chunks & PNG_INFO_cHRM) != 0 && !srgb) {
        chunks.emplace_back("cHRM");
    }
    if ((stored.colour_chunks & PNG_INFO_iCCP) != 0) {
        chunks.emplace_back("iCCP");
    }
    return chunks;
}

// What reading does to the picture, said as notes.
void note_conversions(const std::string &path, const StoredLayout &stored) {
    if (stored.bit_depth == 16) {
        note(path + ": 16-bit samples reduced to 8 bits (rounded to the nearest)");
    }
    const std::vector<std::string> chunks = colour_correction(stored);
    if (!chunks.empty()) {
        std::string names = chunks[0];
        for (std::size_t i = 1; i < chunks.size(); ++i) {
            names += ", " + chunks[i];
        }
        note(path + ": " + names + (chunks.size() > 1 ? " chunks" : " chunk") +
             " ignored, not applied: the samples are taken as stored");
    }
}

// libpng reads an index past the palette as black without a word, so palette pictures are
// read as indices and their colours looked up here, where such an index is refused.
RgbaImage palette_colours(const std::string &path, png_structp png, png_infop info,
                          const std::vector<uint8_t> &indices, uint32_t width) {
    png_colorp palette = nullptr;
    int colours = 0;
    png_get_PLTE(png, info, &palette, &colours);
    png_bytep alpha = nullptr;
    int alphas = 0;
    png_get_tRNS(png, info, &alpha, &alphas, nullptr);
    RgbaImage image(width, static_cast<uint32_t>(indices.size() / width));
    for (uint32_t row = 0; row < image.height(); ++row) {
        for (uint32_t column = 0; column < width; ++column) {
            const uint8_t index = indices[std::size_t{row} * width + column];
            if (index >= colours) {
                throw file_error(path, "palette index " + std::to_string(index) + " at " +
                                           std::to_string(row) + "," + std::to_string(column) +
                                           " (y,x) lies past the palette's " +
                                           std::to_string(colours) + " colours");
            }
            const png_color &colour = palette[index];
            image.at(row, column) = {colour.red, colour.green, colour.blue,
                                     index < alphas ? alpha[index] : uint8_t{255}};
        }
    }
    return image;
}

// Why libpng stopped: its own words for a fault in the data, but for a file that ends too
// soon or fails to read, which libpng calls only "Read Error", what happened.
std::string png_fault(std::FILE *file, const PngFailure &failure) {
    if (std::feof(file)) {
        return "cut short: the file ends before the picture does";
    }
    if (std::ferror(file)) {
        return "cannot be read: a read failed";
    }
    return std::string("not a readable PNG: ") + failure.message;
}

void check_signature(const std::string &path, std::FILE *file) {
    png_byte signature[8] = {};
    if (std::fread(signature, 1, sizeof signature, file) != sizeof signature ||
        png_sig_cmp(signature, 0, sizeof signature) != 0) {
        throw file_error(path, "not a PNG file");
    }
}

// Reads the rows into `height` rows of `stride` bytes from `first`, and the chunks after
// them; false after a libpng error.
bool read_rows(png_structp png, uint8_t *first, std::size_t stride, uint32_t height) {
    std::vector<png_bytep> rows(height);
    for (uint32_t row = 0; row < height; ++row) {
        rows[row] = first + row * stride;
    }
    png_bytepp row_list = rows.data();
    return guarded(png, [&] {
        png_read_image(png, row_list);
        png_read_end(png, nullptr);
    });
}

} // namespace

bool is_standard_stream(const std::string &path) {
    return path == "-";
}

RgbaImage read_png(const std::string &path) {
    const File file = open_for_reading(path);
    return read_png(file.get(), path);
}

// Reading is done by hand: libpng's simplified png_image API gives 8-bit samples only as
// sRGB, gamma-correcting them by the file's gAMA and taking 16-bit ones as linear.
RgbaImage read_png(std::FILE *file, const std::string &path) {
    check_signature(path, file);
    PngFailure failure;
    PngReader reader(failure);
    png_structp png = reader.png();
    png_infop info = reader.info();
    const auto unreadable = [&] { return file_error(path, png_fault(file, failure)); };
    StoredLayout stored;
    if (!guarded(png, [&] { read_header(png, info, file, &stored); })) {
        throw unreadable();
    }
    const uint32_t width = png_get_image_width(png, info);
    const uint32_t height = png_get_image_height(png, info);
    if (width > kMaxSide || height > kMaxSide) {
        throw file_error(path, "picture of " + std::to_string(width) + " x " +
                                   std::to_string(height) + " pixels is too large (at most " +
                                   std::to_string(kMaxSide) + " per side)");
    }
    const bool indexed = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE;
    if (png_get_channels(png, info) != (indexed ? 1 : 4) || png_get_bit_depth(png, info) != 8) {
        throw file_error(path, "PNG layout that does not convert to 8-bit RGBA");
    }
    note_conversions(path, stored);
    if (indexed) {
        std::vector<uint8_t> indices(std::size_t{width} * height);
        if (!read_rows(png, indices.data(), width, height)) {
            throw unreadable();
        }
        return palette_colours(path, png, info, indices, width);
    }
    RgbaImage image(width, height);
    if (!read_rows(png, image.row(0), std::size_t{4} * width, height)) {
        throw unreadable();
    }
    return image;
}

namespace {

std::vector<uint8_t> png_bytes(const RgbaImage &image, const std::string &path) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = image.width();
    png.height = image.height();
    png.format = PNG_FORMAT_RGBA;
    const void *pixels = image.height() == 0 ? nullptr : image.row(0);
    png_alloc_size_t size = 0;
    std::vector<uint8_t> bytes;
    bool written = png_image_write_to_memory(&png, nullptr, &size, 0, pixels, 0, nullptr) != 0;
    if (written) {
        bytes.resize(size);
        written = png_image_write_to_memory(&png, bytes.data(), &size, 0, pixels, 0, nullptr) != 0;
        bytes.resize(size);
    }
    if (written && png.warning_or_error != 0) {
        on_png_warning(nullptr, png.message);
    }
    const std::string message = png.message;
    png_image_free(&png);
    if (!written) {
        throw file_error(path, "cannot write PNG: " + message);
    }
    return bytes;
}

} // namespace

void write_png(const std::string &path, const RgbaImage &image) {
    const std::vector<uint8_t> bytes = png_bytes(image, path);
    trace("writing", path);
    if (!is_standard_stream(path)) {
        save_at_path(path, bytes);
        return;
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
        std::fflush(stdout) != 0) {
        throw file_error(path, std::string("cannot write: ") + std::strerror(errno));
    }
}

} // namespace tessorin_tool
