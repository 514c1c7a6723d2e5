// Little-endian fields of file headers, assembled byte by byte so that the result is the
// same on any host, whatever its byte order and alignment rules.
#ifndef TESSORIN_COMMON_LITTLE_ENDIAN_H
#define TESSORIN_COMMON_LITTLE_ENDIAN_H

#include <cstdint>

namespace tsr {

inline uint16_t le16(const uint8_t *p) noexcept {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

inline uint32_t le32(const uint8_t *p) noexcept {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

} // namespace tsr

#endif
