// Whether a benchmark's large blocks land on memory that earlier iterations touched, or on
// pages fresh from the kernel, set through the C library's allocator settings.
#ifndef TESSORIN_BENCH_PAGE_MODE_H
#define TESSORIN_BENCH_PAGE_MODE_H

#include <malloc.h>

namespace tessorin_bench {

enum class Pages { touched, fresh };

inline const char *page_name(Pages pages) {
    return pages == Pages::touched ? "touched" : "fresh";
}

// touched: blocks of up to 32 MB come from the heap and stay there when freed, so each call
// reuses memory the previous one touched: the best case, a loop of requests.
// fresh: every block from 64 KB on is mapped anew and unmapped when freed, so each call pays
// the page faults of new memory, as a single request on a busy device does.
// Either setting also stops glibc from moving its threshold by itself.
inline void use_pages(Pages pages) {
    if (pages == Pages::touched) {
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
    } else {
        mallopt(M_MMAP_THRESHOLD, 64 << 10);
    }
}

} // namespace tessorin_bench

#endif
