// One input of the whole-request target: the platform's answer, the request's arguments and
// what the overlay folder holds. Layout, little-endian:
//
//   0  int32  maximum width reported by the platform
//   4  int32  maximum height
//   8  uint16 target width, taken modulo 257 (0 to 256)
//  10  uint16 target height, likewise
//  12  uint32 pos_y
//  16  uint32 pos_x
//  20  uint8  what stands under "bmp"    (an Entry, modulo kEntryKinds)
//  21  uint8  what stands under "pal"
//  22  uint8  what stands under the overlay name
//  23  uint8  flags: 1 the platform writes nothing, 2 a dead writer's temporary is present
//  24  uint16 the length of the folder's path, modulo 4096; lengths shorter than a fresh
//             temporary folder's path leave it as it is
//  26  uint8  n, the number of "pal" bytes
//  27  n bytes of "pal" (fewer when the input ends first), then the bytes of "bmp"
#ifndef TESSORIN_FUZZ_REQUEST_INPUT_H
#define TESSORIN_FUZZ_REQUEST_INPUT_H

#include "input_bytes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessorin_fuzz {

enum class Entry : uint8_t {
    kMissing,         // nothing under the name
    kFile,            // a regular file: the input's bytes for "bmp" and "pal", empty otherwise
    kDirectory,       // an empty folder
    kLinkToSibling,   // a symbolic link: "bmp" -> "pal", "pal" -> "bmp", overlay name -> "bmp"
    kDanglingLink,    // a symbolic link to "gone", a name that does not exist in the folder
    kLinkIntoNowhere, // a symbolic link to "nowhere/gone", under a folder that does not exist
    kLinkLoop,        // a symbolic link to itself
    kFifo,            // a named pipe with no writer
};
constexpr uint8_t kEntryKinds = 8;

constexpr uint32_t kMaxTarget = 256;
constexpr uint32_t kPathBytes = 4096; // PATH_MAX, terminator included
constexpr uint8_t kPlatformWritesNothing = 1;
constexpr uint8_t kDeadWritersTemporary = 2;

struct RequestInput {
    int32_t max_width = 0;
    int32_t max_height = 0;
    uint32_t target_width = 0;
    uint32_t target_height = 0;
    uint32_t pos_y = 0;
    uint32_t pos_x = 0;
    Entry bmp = Entry::kMissing;
    Entry pal = Entry::kMissing;
    Entry overlay = Entry::kMissing;
    uint8_t flags = 0;
    uint32_t folder_length = 0;
    std::string pal_bytes;
    std::vector<uint8_t> bmp_bytes;
};

constexpr std::size_t kRequestFieldBytes = 27;

// Empty for inputs too short to hold the fixed fields.
inline std::optional<RequestInput> decode_request_input(const uint8_t *data, std::size_t size) {
    if (size < kRequestFieldBytes) {
        return std::nullopt;
    }
    RequestInput in;
    in.max_width = static_cast<int32_t>(get32(data));
    in.max_height = static_cast<int32_t>(get32(data + 4));
    in.target_width = get16(data + 8) % (kMaxTarget + 1);
    in.target_height = get16(data + 10) % (kMaxTarget + 1);
    in.pos_y = get32(data + 12);
    in.pos_x = get32(data + 16);
    in.bmp = static_cast<Entry>(data[20] % kEntryKinds);
    in.pal = static_cast<Entry>(data[21] % kEntryKinds);
    in.overlay = static_cast<Entry>(data[22] % kEntryKinds);
    in.flags = data[23];
    in.folder_length = get16(data + 24) % kPathBytes;
    const std::size_t pal_end =
        kRequestFieldBytes + std::min<std::size_t>(data[26], size - kRequestFieldBytes);
    in.pal_bytes.assign(data + kRequestFieldBytes, data + pal_end);
    in.bmp_bytes.assign(data + pal_end, data + size);
    return in;
}

// pal_bytes longer than 255 bytes are cut to 255.
inline std::vector<uint8_t> encode_request_input(const RequestInput &in) {
    std::vector<uint8_t> out;
    put32(out, static_cast<uint32_t>(in.max_width));
    put32(out, static_cast<uint32_t>(in.max_height));
    put16(out, static_cast<uint16_t>(in.target_width));
    put16(out, static_cast<uint16_t>(in.target_height));
    put32(out, in.pos_y);
    put32(out, in.pos_x);
    out.insert(out.end(), {static_cast<uint8_t>(in.bmp), static_cast<uint8_t>(in.pal),
                           static_cast<uint8_t>(in.overlay), in.flags});
    put16(out, static_cast<uint16_t>(in.folder_length));
    const std::size_t pal_size = std::min<std::size_t>(in.pal_bytes.size(), 255);
    out.push_back(static_cast<uint8_t>(pal_size));
    out.insert(out.end(), in.pal_bytes.begin(), in.pal_bytes.begin() + pal_size);
    out.insert(out.end(), in.bmp_bytes.begin(), in.bmp_bytes.end());
    return out;
}

} // namespace tessorin_fuzz

#endif
