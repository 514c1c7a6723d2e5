#include "bitmap_check.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace tessorin_tool {

namespace {

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::size_t kInfoHeaderBytes = 40;
constexpr uint64_t kDeviceSizeLimit = UINT32_MAX; // the device's size_t

uint16_t le16(const uint8_t *p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t le32(const uint8_t *p) {
    return le16(p) | static_cast<uint32_t>(le16(p + 2)) << 16;
}

std::string number(uint64_t value) {
    return std::to_string(value);
}

// The first field of the file header that the reader refuses, in the reader's order.
std::optional<std::string> file_header_fault(const uint8_t *h) {
    if (h[0] != 'B' || h[1] != 'M') {
        return "the signature is not \"BM\"";
    }
    if (le16(h + 6) != 0) {
        return "the first reserved field (byte 6) is " + number(le16(h + 6)) + ", not 0";
    }
    if (le16(h + 8) != 0) {
        return "the second reserved field (byte 8) is " + number(le16(h + 8)) + ", not 0";
    }
    return std::nullopt;
}

// The same for the info header, which the reader gets to only when the file header passed.
std::optional<std::string> info_header_fault(const uint8_t *h) {
    if (le16(h + 26) != 1) {
        return number(le16(h + 26)) + " planes, not 1";
    }
    if (le16(h + 28) != 24) {
        return number(le16(h + 28)) + " bits per pixel; the library reads only 24";
    }
    if (le32(h + 30) != 0) {
        return "compression " + number(le32(h + 30)) + "; the library reads only 0 (none)";
    }
    if (le32(h + 18) % 4 != 0) {
        return "width " + number(le32(h + 18)) + " is not a multiple of 4";
    }
    return std::nullopt;
}

// The pixel block: it must be representable on the device, not empty, and present in full.
std::optional<std::string> block_fault(uint32_t width, uint32_t height, uint64_t file_length) {
    const uint64_t pixels = uint64_t{width} * height;
    if (pixels > kDeviceSizeLimit / 3) {
        if (height >> 31 != 0) {
            return "a top-down file (height " + std::to_string(static_cast<int32_t>(height)) +
                   "), which the device's 32-bit build cannot load; store the rows bottom-up";
        }
        return "a pixel block of " + number(width) + " x " + number(height) +
               " x 3 bytes, too large for the device's 32-bit build";
    }
    const uint64_t block = pixels * 3;
    if (block == 0) {
        return "width " + number(width) + " x height " + number(height) +
               ": no pixels, and an empty pixel block is never read in full";
    }
    if (file_length - 54 < block) {
        return "the pixel block is short: " + number(file_length - 54) + " of " + number(block) +
               " bytes after the header";
    }
    return std::nullopt;
}

struct FileCloser {
    void operator()(std::FILE *file) const { std::fclose(file); }
};

BitmapCheck refused(const std::string &path, const std::string &fault) {
    return {{Severity::error, path, fault + " (requests for new overlays give -5)"}, std::nullopt};
}

} // namespace

BitmapCheck check_bitmap(const std::string &path, const FileStatus &status) {
    if (status.kind != FileStatus::regular) {
        return refused(path, status.fault);
    }
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        return refused(path, std::string("cannot be read: ") + std::strerror(errno));
    }
    uint8_t header[kFileHeaderBytes + kInfoHeaderBytes] = {};
    if (std::fread(header, kFileHeaderBytes, 1, file.get()) != 1) {
        return refused(path, "shorter than the 14-byte file header");
    }
    if (const auto fault = file_header_fault(header)) {
        return refused(path, *fault);
    }
    if (std::fread(header + kFileHeaderBytes, kInfoHeaderBytes, 1, file.get()) != 1) {
        return refused(path, "ends within the 40-byte info header");
    }
    if (const auto fault = info_header_fault(header)) {
        return refused(path, *fault);
    }
    const Size size{le32(header + 18), le32(header + 22)};
    if (const auto fault = block_fault(size.width, size.height, status.length)) {
        return refused(path, *fault);
    }
    return {{Severity::ok, path,
             "accepted, " + number(size.width) + " x " + number(size.height) + " pixels"},
            size};
}

} // namespace tessorin_tool
