/* Preloaded into the tool by a test: just before the tool's first removal, the folder
 * TESSORIN_SWAP_FOLDER is moved away and a link to TESSORIN_SWAP_TO put in its place, as a
 * user who owns the folder's parent can do at any moment. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

int unlinkat(int folder, const char *name, int flags) {
    static int swapped;
    const char *from = getenv("TESSORIN_SWAP_FOLDER");
    const char *to = getenv("TESSORIN_SWAP_TO");
    if (!swapped && from != NULL && to != NULL) {
        char moved[4096];
        swapped = 1;
        snprintf(moved, sizeof moved, "%s.moved", from);
        if (rename(from, moved) != 0 || symlink(to, from) != 0) {
            abort();
        }
    }
    int (*real)(int, const char *, int) =
        (int (*)(int, const char *, int))dlsym(RTLD_NEXT, "unlinkat");
    return real(folder, name, flags);
}
