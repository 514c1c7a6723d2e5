/* stat64, lstat64, fstat64 and fstatat64 for a build with newer headers linked against a
 * glibc older than 2.33, which exported only __xstat64 and its siblings (taking the layout
 * version of struct stat64, 3 on MIPS): these do what its static libc_nonshared.a did, hidden
 * inside the library (docs/device-builds.md). */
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
