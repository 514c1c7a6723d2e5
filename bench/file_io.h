// The floor under every overlay request: reading the whole bitmap file into memory, and
// writing the overlay's bytes so that the name shows the old file or the whole new one (a
// temporary file in the same folder, fsync, rename). Plain system calls, no checks of the
// content: what any implementation has to pay at least.
#ifndef TESSORIN_BENCH_FILE_IO_H
#define TESSORIN_BENCH_FILE_IO_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace tessorin_bench {

struct FreeBytes {
    void operator()(uint8_t *p) const { std::free(p); }
};

// A block of bytes from malloc, so that it comes from the same allocator as the library's.
struct Bytes {
    std::unique_ptr<uint8_t, FreeBytes> data;
    size_t size = 0;
};

Bytes allocate(size_t size);

// The whole file; an empty block when it cannot be read.
Bytes read_whole(const std::string &path);

// Writes `bytes` under `path` + ".new", syncs it and renames it over `path`; false on any
// failure.
bool write_replacing(const std::string &path, const uint8_t *bytes, size_t size);

} // namespace tessorin_bench

#endif
