/* stat64, lstat64, fstat64 and fstatat64 for a build linked against a glibc older than 2.33.
 *
 * Before 2.33 glibc exported no stat functions: its headers turned each call into one of
 * __xstat64, __lxstat64, __fxstat64 and __fxstatat64, with the layout version of struct
 * stat64 as the first argument, and a static libc_nonshared.a held the plain names for
 * calls that were not inlined. A toolchain with newer headers but linked against an old
 * glibc calls the plain names, so these do what the old libc_nonshared.a did, inside the
 * library; on MIPS the layout version is 3. The functions are hidden: the library exports
 * only its own interface. */
#define _LARGEFILE64_SOURCE 1
#include <sys/stat.h>

#define STAT_LAYOUT_VERSION 3
#define HIDDEN __attribute__((visibility("hidden")))

extern int __xstat64(int version, const char *path, struct stat64 *out);
extern int __lxstat64(int version, const char *path, struct stat64 *out);
extern int __fxstat64(int version, int fd, struct stat64 *out);
extern int __fxstatat64(int version, int folder, const char *path, struct stat64 *out, int flags);

HIDDEN int stat64(const char *path, struct stat64 *out) {
    return __xstat64(STAT_LAYOUT_VERSION, path, out);
}

HIDDEN int lstat64(const char *path, struct stat64 *out) {
    return __lxstat64(STAT_LAYOUT_VERSION, path, out);
}

HIDDEN int fstat64(int fd, struct stat64 *out) {
    return __fxstat64(STAT_LAYOUT_VERSION, fd, out);
}

HIDDEN int fstatat64(int folder, const char *path, struct stat64 *out, int flags) {
    return __fxstatat64(STAT_LAYOUT_VERSION, folder, path, out, flags);
}
