/*
 * Reads an overlay file in two separate steps. open_overlay takes the length and the header, and
 * read_payload later opens the file again for the pixels, so no stream stays open in between.
 * check_overlay belongs between them, since the payload's size is computed from the header's width
 * and height. Failures to read are thrown with the path, while header_fault returns its text so
 * that callers can choose how to report it.
 */
#include "overlay_reader.h"

#include "tool_error.h"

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
// opened matters for a named pipe, where opening could block.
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

std::string hex(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

} // namespace

uint16_t OverlayFile::width() const {
    return tsr::overlay_header_width(header.data());
}

uint16_t OverlayFile::height() const {
    return tsr::overlay_header_height(header.data());
}

// For 720 x 576 pixels this is 78 + 2 x 720 x 576 = 829518 bytes.
uint64_t OverlayFile::expected_length() const {
    return tsr::overlay_file_bytes(width(), height());
}

OverlayFile open_overlay(const std::string &path) {
    OverlayFile file;
    file.path = path;
    file.length = regular_file_length(path);
    if (file.length < kOverlayHeaderBytes) {
        throw file_error(path, "too short for an overlay file (" + std::to_string(file.length) +
                                   " bytes, the header alone is " +
                                   std::to_string(kOverlayHeaderBytes) + ")");
    }
    std::ifstream in = open_stream(path);
    // The length was tested above, but the file can change before this read, so a short read is
    // still caught.
    if (!in.read(reinterpret_cast<char *>(file.header.data()), kOverlayHeaderBytes)) {
        throw file_error(path, "cannot read the header");
    }
    return file;
}

std::string header_fault(const OverlayFile &file) {
    const tsr::HeaderFault fault = tsr::overlay_header_fault(file.header.data());
    // An offset equal to the header's length, one past its last byte, means that no byte was at
    // fault.
    if (fault.offset == kOverlayHeaderBytes) {
        return "";
    }
    // A wrong byte within the magic means another kind of file, so the whole magic is named
    // instead of a single byte.
    if (fault.offset < tsr::kOverlayMagicBytes) {
        return "not an overlay file (the magic is not \"" +
               std::string(tsr::kOverlayMagic, tsr::kOverlayMagicBytes) + "\")";
    }
    return "header byte " + std::to_string(fault.offset) + " is " + hex(fault.found) +
           ", expected " + hex(fault.expected);
}

void check_overlay(const OverlayFile &file) {
    if (const std::string fault = header_fault(file); !fault.empty()) {
        throw file_error(file.path, fault);
    }
    if (file.length != file.expected_length()) {
        std::ostringstream fault;
        fault << "length " << file.length << " bytes does not match the header's " << file.width()
              << " x " << file.height() << " pixels (" << kOverlayHeaderBytes << " + 2 x "
              << file.width() << " x " << file.height() << " = " << file.expected_length()
              << " bytes)";
        throw file_error(file.path, fault.str());
    }
}

std::vector<uint8_t> read_payload(const OverlayFile &file) {
    std::ifstream in = open_stream(file.path);
    // The buffer is allocated from the header's numbers before anything is read. Once
    // check_overlay has passed, that size is also what the file really holds.
    std::vector<uint8_t> payload(file.expected_length() - kOverlayHeaderBytes);
    in.seekg(kOverlayHeaderBytes);
    // A read that ends early fails the stream and throws, so a partly filled payload is never
    // returned.
    if (!in.read(reinterpret_cast<char *>(payload.data()),
                 static_cast<std::streamsize>(payload.size()))) {
        throw file_error(file.path, "cannot read the picture");
    }
    return payload;
}

uint64_t transparent_pixels(const std::vector<uint8_t> &payload) {
    uint64_t count = 0;
    // Each pixel has its own luma byte, so the count is in pixels: the four bytes U Y V Y are two
    // pixels, looked at in positions 1 and 3.
    for (std::size_t at = 1; at < payload.size(); at += 2) { // luma: every odd byte
        count += payload[at] == kTransparentLuma ? 1u : 0u;
    }
    return count;
}

} // namespace tessorin_tool
