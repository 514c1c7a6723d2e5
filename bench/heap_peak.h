// The process's heap use, counted by the benchmark binary's own malloc family (heap_peak.cpp),
// which the C library and every shared library, libtessorin.so included, call in place of
// the C library's. A block counts with its usable size, as malloc_usable_size reports it.
#ifndef TESSORIN_BENCH_HEAP_PEAK_H
#define TESSORIN_BENCH_HEAP_PEAK_H

#include <cstddef>

namespace tessorin_bench {

// Bytes in live blocks now.
size_t heap_in_use();

// The most bytes in live blocks since the last reset_heap_peak().
size_t heap_peak();
void reset_heap_peak();

} // namespace tessorin_bench

#endif
