// Blocks that each get a mapping of their own, fresh from the kernel. While it is switched
// on, the benchmark's malloc family (heap_peak.cpp) takes every block from 64 KB on from
// here and unmaps it when it is freed, so that each call pays for the page faults of memory
// the process has never touched, whatever the C library's heap holds from earlier calls.
#ifndef TESSORIN_BENCH_FRESH_BLOCKS_H
#define TESSORIN_BENCH_FRESH_BLOCKS_H

#include <cstddef>

namespace tessorin_bench {

// Whether blocks allocated from now on are mapped anew; blocks mapped before stay valid.
void map_fresh_blocks(bool on);

// A new mapping of at least `size` bytes, page-aligned and zero-filled; null when mapping is
// off, `size` is below 64 KB, or there is no mapping to be had (then the heap serves it).
void *map_fresh_block(size_t size);

// The length of the mapping that starts at `p`, or 0 when `p` is not a fresh block.
size_t fresh_block_size(const void *p);

// Unmaps `p` when it is a fresh block, and says whether it was.
bool unmap_fresh_block(void *p);

} // namespace tessorin_bench

#endif
