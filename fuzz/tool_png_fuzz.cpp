// The tool's PNG reader, built from its own sources, on arbitrary files read as import reads
// its picture. The CRC of every whole chunk is computed again first, so that a mutated chunk
// gets past libpng's CRC check to its decoding. Checks that a picture read has the size its
// buffer holds and is within the tool's largest side.
#include "require.h"

#include "tessorin_tool/picture/png_io.h"
#include "tessorin_tool/text/command_line.h"
#include "tessorin_tool/text/messages.h"
#include "tessorin_tool/text/tool_error.h"

#include <cstdint>
#include <cstdio>
#include <vector>
#include <zlib.h>

namespace {

using tessorin_fuzz::require;

constexpr std::size_t kSignatureBytes = 8;
// Pictures of more pixels are left out: the reader takes them in whole, which would spend
// the run's time on memory instead of on the decoding.
constexpr uint64_t kMostPixels = uint64_t{1} << 20;

uint32_t big_endian(const uint8_t *bytes) {
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

void put_big_endian(uint8_t *bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
    }
}

// The chunks after the signature, each with its CRC as it should be.
void recompute_crcs(std::vector<uint8_t> &png) {
    std::size_t at = kSignatureBytes;
    while (png.size() >= at + 12) {
        const uint32_t length = big_endian(&png[at]);
        if (length > png.size() - at - 12) {
            break;
        }
        const uLong crc = crc32(0, &png[at + 4], length + 4);
        put_big_endian(&png[at + 8 + length], static_cast<uint32_t>(crc));
        at += 12 + length;
    }
}

// Whether the header chunk, if any, asks for more pixels than kMostPixels but within the
// largest side, which the reader accepts.
bool too_large_to_try(const std::vector<uint8_t> &png) {
    if (png.size() < kSignatureBytes + 16) {
        return false;
    }
    const uint64_t width = big_endian(&png[kSignatureBytes + 8]);
    const uint64_t height = big_endian(&png[kSignatureBytes + 12]);
    return width <= tessorin_tool::kMaxSide && height <= tessorin_tool::kMaxSide &&
           width * height > kMostPixels;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    tessorin_tool::set_verbosity(tessorin_tool::Verbosity::quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    std::vector<uint8_t> png(data, data + size);
    recompute_crcs(png);
    if (png.empty() || too_large_to_try(png)) {
        return 0;
    }
    std::FILE *file = fmemopen(png.data(), png.size(), "rb");
    require(file != nullptr, "fmemopen failed");
    try {
        const tessorin_tool::RgbaImage picture = tessorin_tool::read_png(file, "input");
        require(picture.width() <= tessorin_tool::kMaxSide &&
                    picture.height() <= tessorin_tool::kMaxSide,
                "a picture larger than the largest side");
        if (picture.width() != 0 && picture.height() != 0) {
            // Under ASan, a buffer shorter than the picture's size fails here.
            volatile uint8_t alpha = picture.at(picture.height() - 1, picture.width() - 1).a;
            (void)alpha;
        }
    } catch (const tessorin_tool::ToolError &) {
    }
    std::fclose(file);
    return 0;
}
