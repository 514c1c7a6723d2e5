/*
 * Reads an overlay file in stages: open_overlay copies its fixed header, check_overlay judges that
 * header and the length, and read_payload hands on the pixel bytes behind it. An OverlayFile
 * carries descriptor, header and length between the stages. Its dimensions are decoded from the
 * header bytes at each call, so they mean something only once header_fault finds nothing. The
 * payload size also comes from the header, which is why check_overlay has to pass first.
 */
#include "tessorin_tool/folder/overlay_reader.h"

#include "tessorin_tool/text/tool_error.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace tessorin_tool {

namespace {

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

uint64_t OverlayFile::expected_length() const {
    return tsr::overlay_file_bytes(width(), height());
}

OverlayFile open_overlay(int folder, const std::string &name, const std::string &shown) {
    OverlayFile file;
    file.path = shown;
    file.file = open_regular(folder, name, shown);
    file.length = file.file.length;
    // Tested first so that a short file gets a message with both sizes instead of failing in
    // read_chunks.
    if (file.length < kOverlayHeaderBytes) {
        throw file_error(shown, "too short for an overlay file (" + std::to_string(file.length) +
                                    " bytes, the header alone is " +
                                    std::to_string(kOverlayHeaderBytes) + ")");
    }
    std::size_t at = 0;
    read_chunks(file.file, 0, kOverlayHeaderBytes, shown, [&](const uint8_t *bytes, std::size_t n) {
        std::copy(bytes, bytes + n, file.header.begin() + static_cast<std::ptrdiff_t>(at));
        at += n;
    });
    return file;
}

std::string header_fault(const OverlayFile &file) {
    const tsr::HeaderFault fault = tsr::overlay_header_fault(file.header.data());
    // An offset one past the last header byte stands for no fault.
    if (fault.offset == kOverlayHeaderBytes) {
        return "";
    }
    const std::string magic(tsr::kOverlayMagic, tsr::kOverlayMagicBytes);
    // Has to come before the magic test below: the mark of an unfinished save stands in the
    // magic's place and would otherwise be reported as no overlay file.
    if (tsr::marks_unfinished_save(file.header.data())) {
        return "a save in place that did not finish (it begins with \"" +
               std::string(tsr::kUnfinishedMagic, tsr::kOverlayMagicBytes) + "\", not \"" + magic +
               "\")";
    }
    if (fault.offset < tsr::kOverlayMagicBytes) {
        return "not an overlay file (the magic is not \"" + magic + "\")";
    }
    return "header byte " + std::to_string(fault.offset) + " is " + hex(fault.found) +
           ", expected " + hex(fault.expected);
}

void check_overlay(const OverlayFile &file) {
    if (const std::string fault = header_fault(file); !fault.empty()) {
        throw file_error(file.path, fault);
    }
    // Longer files fail as well as shorter ones: 4 x 2 pixels need exactly 2 x 4 x 2 = 16 bytes
    // after the header.
    if (file.length != file.expected_length()) {
        std::ostringstream fault;
        fault << "length " << file.length << " bytes does not match the header's " << file.width()
              << " x " << file.height() << " pixels (" << kOverlayHeaderBytes << " + 2 x "
              << file.width() << " x " << file.height() << " = " << file.expected_length()
              << " bytes)";
        throw file_error(file.path, fault.str());
    }
}

void read_payload(const OverlayFile &file,
                  const std::function<void(const uint8_t *, std::size_t)> &each) {
    read_chunks(file.file, kOverlayHeaderBytes, file.expected_length() - kOverlayHeaderBytes,
                file.path, each);
}

uint64_t transparent_pixels(const uint8_t *pairs, std::size_t count) {
    uint64_t transparent = 0;
    // Two bytes make a pixel, so 8 bytes have their luma at 1, 3, 5 and 7 and count as four
    // pixels. `pairs` must start on a pixel boundary.
    for (std::size_t at = 1; at < count; at += 2) { // luma: every odd byte
        transparent += pairs[at] == kTransparentLuma ? 1u : 0u;
    }
    return transparent;
}

// Counts per chunk can simply be added, because chunks of even size keep luma at the odd positions
// in each of them.
uint64_t transparent_pixels(const OverlayFile &file) {
    uint64_t count = 0;
    read_payload(
        file, [&](const uint8_t *bytes, std::size_t n) { count += transparent_pixels(bytes, n); });
    return count;
}

} // namespace tessorin_tool
