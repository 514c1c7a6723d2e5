// glibc allows its allocator to be replaced by defining these functions in the program; it
// then calls them itself too (strdup, fopen's buffers). Each one forwards to the C library's
// own entry points, __libc_*, and adds or removes the block's usable size. The benchmarks
// run on one thread, but the counts are atomic so that a helper thread cannot corrupt them.
// While the benchmark runs on fresh pages, large blocks come from fresh_blocks.cpp instead.
#include "heap_peak.h"

#include "fresh_blocks.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <malloc.h>

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *p, size_t size);
void *__libc_memalign(size_t alignment, size_t size);
void *__libc_valloc(size_t size);
void *__libc_pvalloc(size_t size);
void __libc_free(void *p);
}

namespace {

std::atomic<size_t> in_use{0};
std::atomic<size_t> peak{0};

using tessorin_bench::fresh_block_size;
using tessorin_bench::map_fresh_block;
using tessorin_bench::unmap_fresh_block;

size_t usable_size(const void *p) {
    const size_t fresh = fresh_block_size(p);
    return fresh != 0 ? fresh : malloc_usable_size(const_cast<void *>(p));
}

void *counted(void *p) {
    if (p != nullptr) {
        const size_t size = usable_size(p);
        const size_t now = in_use.fetch_add(size, std::memory_order_relaxed) + size;
        size_t seen = peak.load(std::memory_order_relaxed);
        while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
        }
    }
    return p;
}

void release(void *p) {
    if (p != nullptr) {
        in_use.fetch_sub(usable_size(p), std::memory_order_relaxed);
        if (!unmap_fresh_block(p)) {
            __libc_free(p);
        }
    }
}

// realloc of a fresh block, or into one: a new block, the old bytes copied, the old released.
void *move_block(void *p, void *to, size_t size) {
    if (to != nullptr && p != nullptr) {
        std::memcpy(to, p, std::min(usable_size(p), size));
        release(p);
    }
    return to;
}

// A fresh block of `size` bytes where fresh_blocks.cpp maps one, else the heap's block.
template <class Heap> void *allocated(size_t size, Heap heap) {
    void *fresh = map_fresh_block(size);
    return counted(fresh != nullptr ? fresh : heap());
}

} // namespace

extern "C" {

void *malloc(size_t size) noexcept {
    return allocated(size, [size] { return __libc_malloc(size); });
}

// A fresh block is zero-filled already.
void *calloc(size_t count, size_t size) noexcept {
    const auto heap = [count, size] { return __libc_calloc(count, size); };
    return count != 0 && size <= SIZE_MAX / count ? allocated(count * size, heap) : counted(heap());
}

void *realloc(void *p, size_t size) noexcept {
    if (fresh_block_size(p) != 0 && size == 0) {
        release(p);
        return nullptr;
    }
    if (void *fresh = map_fresh_block(size)) {
        return move_block(p, counted(fresh), size); // into a fresh block
    }
    if (fresh_block_size(p) != 0) {
        return move_block(p, counted(__libc_malloc(size)), size);
    }
    const size_t before = p != nullptr ? malloc_usable_size(p) : 0;
    void *moved = __libc_realloc(p, size);
    if (moved == nullptr && size != 0) {
        return nullptr; // p is untouched
    }
    in_use.fetch_sub(before, std::memory_order_relaxed);
    return counted(moved);
}

void free(void *p) noexcept {
    release(p);
}

// A fresh block starts on a page.
void *memalign(size_t alignment, size_t size) noexcept {
    const auto heap = [alignment, size] { return __libc_memalign(alignment, size); };
    return alignment <= 4096 ? allocated(size, heap) : counted(heap());
}

void *aligned_alloc(size_t alignment, size_t size) noexcept {
    return memalign(alignment, size);
}

int posix_memalign(void **slot, size_t alignment, size_t size) noexcept {
    if (alignment % sizeof(void *) != 0 || (alignment & (alignment - 1)) != 0) {
        return EINVAL;
    }
    void *p = memalign(alignment, size);
    if (p == nullptr) {
        return ENOMEM;
    }
    *slot = p;
    return 0;
}

void *valloc(size_t size) noexcept {
    return allocated(size, [size] { return __libc_valloc(size); });
}

void *pvalloc(size_t size) noexcept {
    return allocated(size, [size] { return __libc_pvalloc(size); });
}

} // extern "C"

namespace tessorin_bench {

size_t heap_in_use() {
    return in_use.load(std::memory_order_relaxed);
}

size_t heap_peak() {
    return peak.load(std::memory_order_relaxed);
}

void reset_heap_peak() {
    peak.store(heap_in_use(), std::memory_order_relaxed);
}

} // namespace tessorin_bench
