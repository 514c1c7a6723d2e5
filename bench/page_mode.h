// Whether a benchmark's large blocks land on memory that earlier iterations touched, or on
// pages fresh from the kernel.
#ifndef TESSORIN_BENCH_PAGE_MODE_H
#define TESSORIN_BENCH_PAGE_MODE_H

#include "fresh_blocks.h"

#include <malloc.h>

namespace tessorin_bench {

enum class Pages { touched, fresh };

inline const char *page_name(Pages pages) {
    return pages == Pages::touched ? "touched" : "fresh";
}

// touched: blocks of up to 32 MB come from the heap and stay there when freed, so each call
// reuses memory the previous one touched: the best case, a loop of requests.
// fresh: every block from 64 KB on gets a mapping of its own (fresh_blocks.h), unmapped when
// freed, so each call pays the page faults of new memory, as a single request on a busy
// device does. The heap's free memory from earlier runs is never handed out for them.
// The thresholds also stop glibc from moving them by itself.
inline void use_pages(Pages pages) {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    map_fresh_blocks(pages == Pages::fresh);
}

} // namespace tessorin_bench

#endif
