/* Preloaded into the tool by a test: every malloc of more bytes than
 * TESSORIN_FAIL_ALLOCATIONS_ABOVE fails, as it does on a device without the memory. Not for
 * sanitized builds, whose allocator cannot be replaced. */
#include <errno.h>
#include <stdlib.h>

extern void *__libc_malloc(size_t size);

void *malloc(size_t size) {
    const char *limit = getenv("TESSORIN_FAIL_ALLOCATIONS_ABOVE");
    if (limit != NULL && size > strtoull(limit, NULL, 10)) {
        errno = ENOMEM;
        return NULL;
    }
    return __libc_malloc(size);
}
