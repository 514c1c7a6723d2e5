// glibc allows its allocator to be replaced by defining these functions in the program; it
// then calls them itself too (strdup, fopen's buffers). Each one forwards to the C library's
// own entry points, __libc_*, and adds or removes the block's usable size. The benchmarks
// run on one thread, but the counts are atomic so that a helper thread cannot corrupt them.
#include "heap_peak.h"

#include <atomic>
#include <cerrno>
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

void *counted(void *p) {
    if (p != nullptr) {
        const size_t size = malloc_usable_size(p);
        const size_t now = in_use.fetch_add(size, std::memory_order_relaxed) + size;
        size_t seen = peak.load(std::memory_order_relaxed);
        while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
        }
    }
    return p;
}

void uncount(void *p) {
    if (p != nullptr) {
        in_use.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
    }
}

} // namespace

extern "C" {

void *malloc(size_t size) noexcept {
    return counted(__libc_malloc(size));
}

void *calloc(size_t count, size_t size) noexcept {
    return counted(__libc_calloc(count, size));
}

void *realloc(void *p, size_t size) noexcept {
    const size_t before = p != nullptr ? malloc_usable_size(p) : 0;
    void *moved = __libc_realloc(p, size);
    if (moved == nullptr && size != 0) {
        return nullptr; // p is untouched
    }
    in_use.fetch_sub(before, std::memory_order_relaxed);
    return counted(moved);
}

void free(void *p) noexcept {
    uncount(p);
    __libc_free(p);
}

void *memalign(size_t alignment, size_t size) noexcept {
    return counted(__libc_memalign(alignment, size));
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
    return counted(__libc_valloc(size));
}

void *pvalloc(size_t size) noexcept {
    return counted(__libc_pvalloc(size));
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
