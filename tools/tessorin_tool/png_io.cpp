/*
 * Carries pictures between PNG streams and RgbaImage through libpng. Each phase of libpng work
 * runs in a function with its own setjmp; on an error the callback stores the message in a
 * PngFailure and jumps back, the phase returns false, and its caller throws with that message.
 * Reading goes from signature to header, then to the checks of size and layout, and only then to
 * the pixels, so a refused picture is never allocated.
 */
#include "png_io.h"

#include "command_line.h"
#include "messages.h"
#include "tool_error.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace tessorin_tool {

namespace {

// libpng reports errors by calling back and never returning: the callback keeps the
// message and jumps back to the setjmp of the phase that was running.
struct PngFailure {
    // A fixed buffer, so that storing the text allocates nothing just before the jump; longer
    // messages are cut off.
    char message[256] = "";
};

[[noreturn]] void on_png_error(png_structp png, png_const_charp message) {
    // The pointer given to libpng when the reader or writer was created.
    auto *failure = static_cast<PngFailure *>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", message);
    png_longjmp(png, 1);
}

// Warnings (unknown chunks, odd gamma values) do not stop a picture from being read; they
// are passed on.
void on_png_warning(png_structp, png_const_charp message) {
    warn(std::string("libpng: ") + message);
}

// Leaves the standard streams open, since they belong to the whole process. A failing fclose goes
// unnoticed here, which is why writing ends with close_file instead.
struct FileCloser {
    void operator()(std::FILE *file) const {
        if (file != stdin && file != stdout) {
            std::fclose(file);
        }
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File open_file(const std::string &path, const char *mode) {
    File file(is_standard_stream(path) ? (mode[0] == 'r' ? stdin : stdout)
                                       : std::fopen(path.c_str(), mode));
    if (!file) {
        throw file_error(path, std::strerror(errno));
    }
    trace(mode[0] == 'r' ? "reading" : "writing", path);
    return file;
}

// Flushes a standard stream, closes a file; false when that fails.
bool close_file(File file) {
    // Releasing first keeps the deleter from closing the stream a second time. The result matters
    // because buffered bytes may reach the disk only now, and a full disk shows up here.
    std::FILE *stream = file.release();
    return stream == stdout ? std::fflush(stream) == 0 : std::fclose(stream) == 0;
}

class PngReader {
  public:
    explicit PngReader(PngFailure &failure)
        : png_(png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, on_png_error,
                                      on_png_warning)),
          info_(png_ ? png_create_info_struct(png_) : nullptr) {
        // Also covers a failed png_, for which info_ is null too. The destructor does not run when
        // a constructor throws, so the struct is freed here.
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
    // Must be declared before info_, whose initialiser uses it.
    png_structp png_;
    png_infop info_;
};

class PngWriter {
  public:
    explicit PngWriter(PngFailure &failure)
        : png_(png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, on_png_error,
                                       on_png_warning)),
          info_(png_ ? png_create_info_struct(png_) : nullptr) {
        // As in PngReader, a throwing constructor has to free the struct itself.
        if (info_ == nullptr) {
            png_destroy_write_struct(&png_, nullptr);
            throw std::bad_alloc();
        }
    }
    ~PngWriter() { png_destroy_write_struct(&png_, &info_); }
    PngWriter(const PngWriter &) = delete;
    PngWriter &operator=(const PngWriter &) = delete;

    png_structp png() const { return png_; }
    png_infop info() const { return info_; }

  private:
    png_structp png_;
    png_infop info_;
};

// The phases below call into libpng under a setjmp. They hold no object with a
// destructor, so that the jump back from an error skips nothing that needs cleaning up.

// Reads the header and sets up the transforms to 8-bit RGBA; false after a libpng error.
bool read_header(png_structp png, png_infop info, std::FILE *file, uint32_t *width,
                 uint32_t *height) {
    // Returns 0 when called directly and non-zero after a jump from on_png_error. The jump needs a
    // frame that is still active, so each phase sets its own target.
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_init_io(png, file);
    // check_signature has already consumed these eight bytes.
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    // The transforms must be requested after the header is read and before png_read_update_info.
    png_set_expand(png);   // palette, low-bit grey, tRNS
    png_set_scale_16(png); // 16-bit samples to 8
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER); // opaque where the file has no alpha
    png_set_interlace_handling(png);
    // Brings info up to date with the transforms, so that the channel count and bit depth read_png
    // checks are those of the output rows.
    png_read_update_info(png, info);
    *width = png_get_image_width(png, info);
    *height = png_get_image_height(png, info);
    return true;
}

bool read_rows(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_read_image(png, rows);
    // Reads on to the end of the file's chunks, so damage after the pixel data also fails the
    // read.
    png_read_end(png, nullptr);
    return true;
}

bool write_rows(png_structp png, png_infop info, std::FILE *file, uint32_t width, uint32_t height,
                png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

// Consumes the eight bytes without seeking back, so it works on a pipe too; read_header accounts
// for them. A shorter file is refused as well.
void check_signature(const std::string &path, std::FILE *file) {
    png_byte signature[8] = {};
    if (std::fread(signature, 1, sizeof signature, file) != sizeof signature ||
        png_sig_cmp(signature, 0, sizeof signature) != 0) {
        throw file_error(path, "not a PNG file");
    }
}

// The pointers lead into the image's own pixels, so the image must outlive their use.
std::vector<png_bytep> row_pointers(RgbaImage &image) {
    std::vector<png_bytep> rows(image.height());
    for (uint32_t row = 0; row < image.height(); ++row) {
        rows[row] = image.row(row);
    }
    return rows;
}

} // namespace

bool is_standard_stream(const std::string &path) {
    return path == "-";
}

RgbaImage read_png(const std::string &path) {
    File file = open_file(path, "rb");
    check_signature(path, file.get());
    // Declared before the reader so that it is destroyed after it, since libpng keeps a pointer to
    // it.
    PngFailure failure;
    PngReader reader(failure);
    uint32_t width = 0;
    uint32_t height = 0;
    if (!read_header(reader.png(), reader.info(), file.get(), &width, &height)) {
        throw file_error(path, std::string("not a readable PNG: ") + failure.message);
    }
    // The size comes from the file, so it is checked before memory of four bytes per pixel is
    // allocated for it.
    if (width > kMaxSide || height > kMaxSide) {
        throw file_error(path, "picture of " + std::to_string(width) + " x " +
                                   std::to_string(height) + " pixels is too large (at most " +
                                   std::to_string(kMaxSide) + " per side)");
    }
    // libpng writes rows in its own output layout; anything but four 8-bit channels would not
    // match the row length of RgbaImage.
    if (png_get_channels(reader.png(), reader.info()) != 4 ||
        png_get_bit_depth(reader.png(), reader.info()) != 8) {
        throw file_error(path, "PNG layout that does not convert to 8-bit RGBA");
    }
    RgbaImage image(width, height);
    std::vector<png_bytep> rows = row_pointers(image);
    if (!read_rows(reader.png(), rows.data())) {
        throw file_error(path, std::string("not a readable PNG: ") + failure.message);
    }
    return image;
}

void write_png(const std::string &path, const RgbaImage &image) {
    File file = open_file(path, "wb");
    PngFailure failure;
    PngWriter writer(failure);
    // libpng takes row pointers to non-const bytes but only reads them when writing.
    std::vector<png_bytep> rows = row_pointers(const_cast<RgbaImage &>(image));
    const bool written = write_rows(writer.png(), writer.info(), file.get(), image.width(),
                                    image.height(), rows.data());
    // Closed even when writing failed, so that the file is no longer open when it is removed
    // below. If both steps fail, libpng's message is the one reported.
    const bool closed = close_file(std::move(file));
    if (!written || !closed) {
        // A partial file is removed, but bytes already sent to standard output cannot be taken
        // back.
        if (!is_standard_stream(path)) {
            std::remove(path.c_str());
        }
        throw file_error(path, written ? std::string("cannot write: ") + std::strerror(errno)
                                       : std::string("cannot write PNG: ") + failure.message);
    }
}

} // namespace tessorin_tool
