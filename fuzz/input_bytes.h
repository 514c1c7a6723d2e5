// Little-endian fields of the fuzz inputs, read by the targets and written by the seed
// generator, so that both agree on every layout.
#ifndef TESSORIN_FUZZ_INPUT_BYTES_H
#define TESSORIN_FUZZ_INPUT_BYTES_H

#include <cstdint>
#include <cstring>
#include <vector>

namespace tessorin_fuzz {

inline uint32_t get32(const uint8_t *p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

inline uint16_t get16(const uint8_t *p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

inline float get_float(const uint8_t *p) {
    const uint32_t bits = get32(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline void put32(std::vector<uint8_t> &out, uint32_t v) {
    out.insert(out.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                           static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)});
}

inline void put16(std::vector<uint8_t> &out, uint16_t v) {
    out.insert(out.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
}

inline void put_float(std::vector<uint8_t> &out, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    put32(out, bits);
}

} // namespace tessorin_fuzz

#endif
