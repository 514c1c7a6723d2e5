#include "folder/temp_name.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/syscall.h>
#include <unistd.h>

namespace tsr {

namespace {

constexpr char kTempSuffix[] = ".tmp";
constexpr std::size_t kSuffixChars = sizeof kTempSuffix - 1;
constexpr unsigned kSlots = 8;             // the digits of the slot form
constexpr std::size_t kOldRandomChars = 8; // the letters of the letter form
static_assert(1 + kTempNameKeeps + 1 + kTempRandomChars + kSuffixChars == NAME_MAX,
              "a cut name fills NAME_MAX");

// Random bytes through the kernel call itself: the C library's getrandom is from glibc 2.25.
bool random_bytes(uint8_t *bytes, std::size_t count) noexcept {
    long got = -1;
    do {
        got = syscall(SYS_getrandom, bytes, count, 0);
    } while (got == -1 && errno == EINTR);
    return got == static_cast<long>(count);
}

bool is_digit(char c) noexcept {
    return c >= '0' && c <= '9';
}

bool is_hex_digit(char c) noexcept {
    return is_digit(c) || (c >= 'a' && c <= 'f');
}

bool is_old_random_char(char c) noexcept {
    return is_digit(c) || (c >= 'a' && c <= 'z');
}

// The length of the <name> part when `entry` ends in "." + `middle` chars + ".tmp" whose
// middle passes `valid`, else 0.
template <class Valid>
std::size_t stem_before(const char *entry, std::size_t length, std::size_t middle,
                        Valid valid) noexcept {
    const std::size_t tail = 1 + middle + kSuffixChars;
    if (length <= 1 + tail || length > NAME_MAX || entry[0] != '.') {
        return 0;
    }
    const char *dot = entry + length - tail;
    if (*dot != '.' || std::memcmp(dot + 1 + middle, kTempSuffix, kSuffixChars) != 0) {
        return 0;
    }
    for (std::size_t i = 1; i <= middle; ++i) {
        if (!valid(dot[i])) {
            return 0;
        }
    }
    return length - 1 - tail;
}

} // namespace

bool temp_name(const char *name, char (&temp)[kTempNameBytes]) noexcept {
    uint8_t random[kTempRandomChars / 2];
    if (!random_bytes(random, sizeof random)) {
        return false;
    }
    const std::size_t length = std::strlen(name);
    const std::size_t stem = length > kTempNameKeeps ? kTempNameKeeps : length;
    char *p = temp;
    *p++ = '.';
    std::memcpy(p, name, stem);
    p += stem;
    *p++ = '.';
    for (const uint8_t byte : random) {
        *p++ = "0123456789abcdef"[byte >> 4];
        *p++ = "0123456789abcdef"[byte & 15];
    }
    std::memcpy(p, kTempSuffix, sizeof kTempSuffix);
    return true;
}

std::size_t temp_name_stem(const char *entry, std::size_t length) noexcept {
    const std::size_t stem = stem_before(entry, length, kTempRandomChars, is_hex_digit);
    if (stem != 0) {
        return stem;
    }
    return stem_before(entry, length, 1,
                       [](char c) { return static_cast<unsigned>(c - '0') < kSlots; });
}

std::size_t old_temp_name_stem(const char *entry, std::size_t length) noexcept {
    return stem_before(entry, length, kOldRandomChars, is_old_random_char);
}

} // namespace tsr
