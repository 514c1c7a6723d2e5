#include "folder/temp_name.h"

#include "folder/file_io.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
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

// GRND_NONBLOCK: a device without a hardware generator can take minutes after boot to fill
// the kernel's pool, and a save must not wait for it.
constexpr unsigned kRandomNonBlocking = 1;

// Random bytes through the kernel call itself (the C library's getrandom is from glibc
// 2.25), which Linux has since 3.17; false where it is missing or has no entropy yet.
bool kernel_random(uint8_t *bytes, std::size_t count) noexcept {
    long got = -1;
    do {
        got = syscall(SYS_getrandom, bytes, count, kRandomNonBlocking);
    } while (got == -1 && errno == EINTR);
    return got == static_cast<long>(count);
}

// /dev/urandom never blocks, from the earliest kernels on.
bool device_random(uint8_t *bytes, std::size_t count) noexcept {
    const Descriptor fd(
        retry_interrupted([] { return ::open("/dev/urandom", O_RDONLY | O_NOCTTY | O_CLOEXEC); }));
    return fd >= 0 && transfer_all(::read, fd, bytes, count) == count;
}

uint64_t mix(uint64_t state) noexcept {
    state += 0x9E3779B97F4A7C15u;
    state = (state ^ (state >> 30)) * 0xBF58476D1CE4E5B9u;
    state = (state ^ (state >> 27)) * 0x94D049BB133111EBu;
    return state ^ (state >> 31);
}

// The last resort, which cannot fail: the clocks, the process and thread, an address of
// this call's stack and the attempt, mixed. Such a name can be guessed, which costs a retry
// at most: temporaries are created exclusively and never through a link.
void guessable_bytes(uint8_t *bytes, std::size_t count, unsigned attempt) noexcept {
    timespec real{};
    timespec monotonic{};
    clock_gettime(CLOCK_REALTIME, &real);
    clock_gettime(CLOCK_MONOTONIC, &monotonic);
    uint64_t state =
        mix(static_cast<uint64_t>(real.tv_sec) << 30 ^ static_cast<uint64_t>(real.tv_nsec));
    state = mix(state ^ (static_cast<uint64_t>(monotonic.tv_sec) << 30) ^
                static_cast<uint64_t>(monotonic.tv_nsec));
    state = mix(state ^ static_cast<uint64_t>(getpid()) << 32 ^
                static_cast<uint64_t>(syscall(SYS_gettid)));
    state = mix(state ^ reinterpret_cast<uintptr_t>(&real) ^ uint64_t{attempt} << 48);
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<uint8_t>(state >> (8 * (i % 8)));
        if (i % 8 == 7) {
            state = mix(state);
        }
    }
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

void temp_name(const char *name, unsigned attempt, char (&temp)[kTempNameBytes]) noexcept {
    uint8_t random[kTempRandomChars / 2];
    if (!kernel_random(random, sizeof random) && !device_random(random, sizeof random)) {
        guessable_bytes(random, sizeof random, attempt);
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
