/*
 * Reads an overlay file in two steps, first the length and the header, then the pixels on request.
 * open_overlay fills an OverlayFile without judging it, header_fault and check_overlay compare it
 * with the fixed layout, and read_payload opens the file again by its path. The payload's size is
 * derived from the header, so the checks have to come before it.
 */
#include "overlay_reader.h"

#include "tool_error.h"

#include "common/little_endian.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace tessorin_tool {

namespace {

std::ifstream open_stream(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw file_error(path, std::strerror(errno));
    }
    return in;
}

// stat follows symbolic links, so a link to a regular file is accepted. Asking before the file is
// opened keeps open_overlay from blocking on something like a named pipe.
uint64_t regular_file_length(const std::string &path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        throw file_error(path, std::strerror(errno));
    }
    if (!S_ISREG(status.st_mode)) {
        throw file_error(path, "not a regular file");
    }
    return static_cast<uint64_t>(status.st_size);
}

// A byte value needs 5 characters with the terminator, as in "0xFF"; snprintf would cut a longer
// one to fit the 8.
std::string hex(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

// The fixed bytes from offset 4 on, with the width and height (offsets 6 to 9) left out.
struct FixedByte {
    std::size_t offset;
    uint8_t value;
};
constexpr FixedByte kFixedBytes[] = {{4, 2}, {5, 16}, {10, 0xFF}, {11, 0xFF}, {12, 1}};

} // namespace

uint16_t OverlayFile::width() const {
    // The low byte comes first: 0x80 at offset 6 and 0x07 at offset 7 give 0x0780, a width of
    // 1920.
    return tsr::le16(header.data() + 6);
}

uint16_t OverlayFile::height() const {
    return tsr::le16(header.data() + 8);
}

uint64_t OverlayFile::expected_length() const {
    // The 64-bit factor widens the whole product. The largest header, 65535 x 65535, needs
    // 8589672450 payload bytes, which would not fit in 32 bits.
    return kOverlayHeaderBytes + uint64_t{2} * width() * height();
}

OverlayFile open_overlay(const std::string &path) {
    OverlayFile file;
    file.path = path;
    file.length = regular_file_length(path);
    if (file.length < kOverlayHeaderBytes) {
        throw file_error(path, "too short for an overlay file (" + std::to_string(file.length) +
                                   " bytes, the header alone is 78)");
    }
    std::ifstream in = open_stream(path);
    if (!in.read(reinterpret_cast<char *>(file.header.data()), kOverlayHeaderBytes)) {
        throw file_error(path, "cannot read the header");
    }
    return file;
}

// Returns the first fault only. The magic is tested first, so that a file of another kind is named
// as such and not by some odd byte further on.
std::string header_fault(const OverlayFile &file) {
    if (std::memcmp(file.header.data(), "og20", 4) != 0) {
        return "not an overlay file (the magic is not \"og20\")";
    }
    for (const FixedByte &fixed : kFixedBytes) {
        if (file.header[fixed.offset] != fixed.value) {
            return "header byte " + std::to_string(fixed.offset) + " is " +
                   hex(file.header[fixed.offset]) + ", expected " + hex(fixed.value);
        }
    }
    for (std::size_t offset = 13; offset < kOverlayHeaderBytes; ++offset) {
        if (file.header[offset] != 0) {
            return "header byte " + std::to_string(offset) + " is " + hex(file.header[offset]) +
                   ", expected 0x00";
        }
    }
    return "";
}

// The throwing form of the checks, for callers that cannot go on with a faulty file. The header is
// settled before the length, which is computed from it.
void check_overlay(const OverlayFile &file) {
    if (const std::string fault = header_fault(file); !fault.empty()) {
        throw file_error(file.path, fault);
    }
    if (file.length != file.expected_length()) {
        std::ostringstream fault;
        fault << "length " << file.length << " bytes does not match the header's " << file.width()
              << " x " << file.height() << " pixels (78 + 2 x " << file.width() << " x "
              << file.height() << " = " << file.expected_length() << " bytes)";
        throw file_error(file.path, fault.str());
    }
}

std::vector<uint8_t> read_payload(const OverlayFile &file) {
    std::ifstream in = open_stream(file.path);
    // The buffer is sized by the header, not by the real file, so an unchecked header could ask
    // for gigabytes. A width or height of 0 gives an empty payload, and reading 0 bytes succeeds.
    std::vector<uint8_t> payload(file.expected_length() - kOverlayHeaderBytes);
    in.seekg(kOverlayHeaderBytes);
    if (!in.read(reinterpret_cast<char *>(payload.data()),
                 static_cast<std::streamsize>(payload.size()))) {
        throw file_error(file.path, "cannot read the picture");
    }
    return payload;
}

uint64_t transparent_pixels(const std::vector<uint8_t> &payload) {
    uint64_t count = 0;
    // The bytes run U Y V Y, so two pixels share one U and one V but each has its own luma, and
    // counting lumas counts pixels.
    for (std::size_t at = 1; at < payload.size(); at += 2) { // luma: every odd byte
        count += payload[at] == kTransparentLuma ? 1u : 0u;
    }
    return count;
}

} // namespace tessorin_tool
