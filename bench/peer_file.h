// A peer's work on a bitmap file, the same for the benchmark and the device driver: the file
// read whole, the output's block allocated, the file's pixel block converted into it.
#ifndef TESSORIN_BENCH_PEER_FILE_H
#define TESSORIN_BENCH_PEER_FILE_H

#include "file_io.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace tessorin_bench {

// Where a bitmap's pixel block starts: after its 14-byte file header and 40-byte info header.
constexpr size_t kBitmapPixelsAt = 54;

enum class PeerRun { ok, unread, not_converted };

// Reads `bitmap`, allocates `out_size` bytes into `out` and converts the file's pixel block
// into them from byte `at`, with `convert(pixels, uyvy)`, which returns false when it fails.
template <class Convert>
PeerRun run_peer(const std::string &bitmap, size_t out_size, size_t at, const Convert &convert,
                 Bytes &out) {
    const Bytes file = read_whole(bitmap);
    out = allocate(out_size);
    if (file.size <= kBitmapPixelsAt || !out.data || at > out.size) {
        return PeerRun::unread;
    }
    return convert(file.data.get() + kBitmapPixelsAt, out.data.get() + at) ? PeerRun::ok
                                                                           : PeerRun::not_converted;
}

} // namespace tessorin_bench

#endif
