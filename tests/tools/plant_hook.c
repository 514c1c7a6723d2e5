/* Preloaded into the tool by a test, to change a folder at a chosen moment as another user
 * can at any moment: at the tool's first removal (unlinkat), or with TESSORIN_PLANT_ON_OPEN
 * at the first open of a name whose last component is that value,
 * - TESSORIN_SWAP_FOLDER is moved away (to its name with ".moved") and a link to
 *   TESSORIN_SWAP_TO put in its place;
 * - TESSORIN_PLANT_AT is replaced with a symbolic link to TESSORIN_PLANT_TO.
 * The change is made once, in the process that meets the moment first. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int planted;

static void plant(void) {
    const char *from = getenv("TESSORIN_SWAP_FOLDER");
    const char *to = getenv("TESSORIN_SWAP_TO");
    const char *at = getenv("TESSORIN_PLANT_AT");
    const char *target = getenv("TESSORIN_PLANT_TO");
    planted = 1;
    if (from != NULL && to != NULL) {
        char moved[4096];
        snprintf(moved, sizeof moved, "%s.moved", from);
        if (rename(from, moved) != 0 || symlink(to, from) != 0) {
            abort();
        }
    }
    if (at != NULL && target != NULL) {
        unlink(at);
        if (symlink(target, at) != 0) {
            abort();
        }
    }
}

static int is_moment(const char *path) {
    const char *name = getenv("TESSORIN_PLANT_ON_OPEN");
    const char *slash = strrchr(path, '/');
    return !planted && name != NULL && strcmp(slash == NULL ? path : slash + 1, name) == 0;
}

int unlinkat(int folder, const char *name, int flags) {
    if (!planted && getenv("TESSORIN_PLANT_ON_OPEN") == NULL) {
        plant();
    }
    int (*real)(int, const char *, int) =
        (int (*)(int, const char *, int))dlsym(RTLD_NEXT, "unlinkat");
    return real(folder, name, flags);
}

static mode_t mode_of(int flags, va_list arguments) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE
               ? (mode_t)va_arg(arguments, int)
               : 0;
}

int openat(int folder, const char *path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = mode_of(flags, arguments);
    va_end(arguments);
    if (is_moment(path)) {
        plant();
    }
    int (*real)(int, const char *, int, mode_t) =
        (int (*)(int, const char *, int, mode_t))dlsym(RTLD_NEXT, "openat");
    return real(folder, path, flags, mode);
}

int open(const char *path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = mode_of(flags, arguments);
    va_end(arguments);
    return openat(AT_FDCWD, path, flags, mode);
}
