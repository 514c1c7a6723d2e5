// The fresh blocks are found again through a small table of the live ones: a benchmark's
// call holds a few large blocks at a time, and a block that finds the table full comes from
// the heap instead. The table is searched only while a fresh block is alive, so the other
// runs pay one load per call of the malloc family. Slots are claimed atomically, so that a
// helper thread of a peer cannot corrupt the table.
#include "fresh_blocks.h"

#include <atomic>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace tessorin_bench {

namespace {

constexpr size_t kFromBytes = 64 << 10;
constexpr size_t kSlots = 64;
// A slot being filled: no block starts at this address.
constexpr uintptr_t kClaimed = 1;

struct Slot {
    std::atomic<uintptr_t> start{0};
    std::atomic<size_t> length{0};
};

Slot slots[kSlots];
std::atomic<bool> mapping{false};
std::atomic<size_t> live{0};

Slot *slot_of(const void *p) {
    if (p == nullptr || live.load(std::memory_order_acquire) == 0) {
        return nullptr;
    }
    const auto start = reinterpret_cast<uintptr_t>(p);
    for (Slot &slot : slots) {
        if (slot.start.load(std::memory_order_acquire) == start) {
            return &slot;
        }
    }
    return nullptr;
}

bool remember(void *p, size_t length) {
    for (Slot &slot : slots) {
        uintptr_t empty = 0;
        if (slot.start.compare_exchange_strong(empty, kClaimed, std::memory_order_acq_rel)) {
            slot.length.store(length, std::memory_order_relaxed);
            live.fetch_add(1, std::memory_order_acq_rel);
            slot.start.store(reinterpret_cast<uintptr_t>(p), std::memory_order_release);
            return true;
        }
    }
    return false;
}

} // namespace

void map_fresh_blocks(bool on) {
    mapping.store(on, std::memory_order_relaxed);
}

void *map_fresh_block(size_t size) {
    if (!mapping.load(std::memory_order_relaxed) || size < kFromBytes) {
        return nullptr;
    }
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    if (size > SIZE_MAX - page) {
        return nullptr;
    }
    const size_t length = (size + page - 1) / page * page;
    void *p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
        return nullptr;
    }
    if (!remember(p, length)) {
        munmap(p, length);
        return nullptr;
    }
    return p;
}

size_t fresh_block_size(const void *p) {
    const Slot *slot = slot_of(p);
    return slot != nullptr ? slot->length.load(std::memory_order_relaxed) : 0;
}

bool unmap_fresh_block(void *p) {
    Slot *slot = slot_of(p);
    if (slot == nullptr) {
        return false;
    }
    const size_t length = slot->length.load(std::memory_order_relaxed);
    slot->start.store(0, std::memory_order_release);
    live.fetch_sub(1, std::memory_order_acq_rel);
    munmap(p, length);
    return true;
}

} // namespace tessorin_bench
