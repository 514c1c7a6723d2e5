/*
 * libtessorin: overlay pictures for a display whose output resolution changes. tessorin()
 * scales an overlay folder's bitmap "bmp", with the colour key of "pal", to a target resolution
 * as packed UYVY (full-range BT.601, luma 255 transparent), cached there as an overlay file.
 *
 * Results are 0 for success, else small codes of each function's own. A creating function
 * stores its malloc'd record in the caller's pointer (its "slot"), null on failure with
 * nothing left allocated; release each record once with its *_free, which accepts null. Only
 * tessorin() logs (syslog, LOG_ERR; the log is never opened or closed). No global state: calls
 * may run on any threads; concurrent requests and saves of one overlay file are safe, and
 * writes in place are made one at a time.
 */
#ifndef TESSORIN_H
#define TESSORIN_H

#include <stdint.h>

/* The library's version, major.minor.patch, as the package files state it too. */
#define TESSORIN_VERSION_MAJOR 1
#define TESSORIN_VERSION_MINOR 2
#define TESSORIN_VERSION_PATCH 0

#if defined(TESSORIN_BUILDING)
#define TESSORIN_API __attribute__((visibility("default")))
#else
#define TESSORIN_API
#endif

#ifdef __cplusplus
#define TESSORIN_NOEXCEPT noexcept
extern "C" {
#else
#define TESSORIN_NOEXCEPT
#endif

/* `height` rows of `width` bytes in one block owned through row_table[0]: row i starts at
 * row_table[0] + i * width. */
typedef struct matrix {
    uint32_t width;      /* bytes per row */
    uint32_t height;     /* rows, at least 1 */
    uint8_t **row_table; /* `height` row addresses */
} matrix;

/* A loaded bitmap: the file's first 54 bytes as read, and its width * height * 3 pixel bytes
 * (rows bottom-up, each pixel blue, green, red). Packed: 58 bytes with 32-bit pointers. */
typedef struct __attribute__((packed)) bitmap {
    uint8_t header[54];
    uint8_t *pixels; /* null until allocated */
} bitmap;

/* Allocates a matrix of `rows` rows of `bytes_per_row` bytes, not initialised, into *slot
 * (whatever it held is not released).
 * 0: done; release it with matrix_free.
 * 1: out of memory, or refused: 0 rows or bytes, or a size that size_t cannot hold. */
TESSORIN_API int matrix_alloc(matrix **slot, uint32_t rows,
                              uint32_t bytes_per_row) TESSORIN_NOEXCEPT;

/* Releases the block, the row table and the record of `m`; null does nothing. */
TESSORIN_API void matrix_free(matrix *m) TESSORIN_NOEXCEPT;

/* Loads the bitmap file `path` into *slot (whatever it held is not released): a regular file
 * (links followed, never waited on) of "BM", reserved fields 0, 1 plane, 24 bits, no
 * compression, rows bottom-up and a width that is a multiple of 4. The pixels are read from
 * the pixel offset where it lies past byte 54 and the block fits after it, else from byte 54.
 * 0: done; release it with bitmap_free.  1: out of memory, or a block too large for size_t.
 * 2: not such a bitmap (a top-down one too).  3: not a regular file, or not opened or read in
 * full (so a width or height of 0).  The first failing check decides, in the order that
 * docs/integrating.md gives. */
TESSORIN_API int bitmap_load(const char *path, bitmap **slot) TESSORIN_NOEXCEPT;

/* Releases the pixel block and the record of `b`; null does nothing. */
TESSORIN_API void bitmap_free(bitmap *b) TESSORIN_NOEXCEPT;

/* Splits `b` (only read) into three top-down planes, one byte per pixel. Each slot must hold
 * null or a matrix that may be released.
 * 0: done (what the slots held is overwritten); release each with matrix_free.
 * 1: a plane cannot be allocated (also for a width or height of 0); all three slots are
 *    released and hold null. */
TESSORIN_API int bitmap_get_matrices(const bitmap *b, matrix **red, matrix **green,
                                     matrix **blue) TESSORIN_NOEXCEPT;

/* Builds the overlay picture of the bitmap file `bitmap_path` into *out for the scale steps
 * (source pixels per output pixel): W x H pixels, each the single-precision quotient of source
 * size and step rounded up to a multiple of 4, every byte written, 2 * W a row (Cb Y0 Cr Y1).
 * The key colour (a component above 255 matches none) and samples outside the picture get
 * luma 255, the latter with the chroma their pair last had (128 at first). The file is read
 * as bitmap_load reads it, streamed through about 64 KiB besides the output.
 * 0: done; release it with matrix_free.  1: *out is null: no memory for the output, or W or H
 * is 0 or above 65535 (a step that is 0, tiny, negative, infinite or NaN), or the output is
 * too large for size_t; a file that fails to read gives 2 instead.  2: a file that bitmap_load
 * refuses, cut short, or no memory to read it; *out is untouched. */
TESSORIN_API int overlay_scale(matrix **out, const char *bitmap_path, uint32_t key_r,
                               uint32_t key_g, uint32_t key_b, float step_y,
                               float step_x) TESSORIN_NOEXCEPT;

/* Writes `m` (not null) as the overlay file `path`: the 78-byte header ("og20", 2, 16, the
 * width in pixels (m->width / 2) and the height, each 16-bit little-endian, FF FF, 1, 65
 * zero bytes), then the m->width * m->height bytes of the block; `m` stays the caller's.
 * - Nothing or a regular file under `path`: a new file beside it is written, synced and then
 *   takes the name, which shows the old state or the whole new file at every moment, after
 *   a crash or a power cut too. A new file gets 0666 less the umask; a replaced one keeps
 *   its permission bits, never a set-uid, set-gid or sticky bit, nor write for others when
 *   it was another user's.
 * - A symbolic link is followed as the caller's own open() follows it (fs.protected_symlinks
 *   applies); its final target is replaced beside it and the link stays.
 * - A FIFO or a device is written in place, never created; one without a reader gives 2.
 * - A regular file whose folder refuses a new file or the rename (0500; sticky, and the file
 *   another user's) is written in place, one writer at a time, so that a crash leaves the
 *   old file, the new one, or one beginning "og2-", which tessorin() builds again.
 * It never blocks on entropy and needs neither /proc nor unnamed files (O_TMPFILE). A killed
 * save leaves at most one ".<name>.<12 hex digits>.tmp", removed by the next save of the
 * name. It never ends the caller by a SIGPIPE or SIGXFSZ of its own; signals pending or sent
 * meanwhile reach the caller once, on return. docs/saving.md tells how.
 * 0: the file holds the header and the whole picture.
 * 2: a file failure, a picture of 0 bytes, a width in pixels or a height above 65535, or a
 *    dangling link. Whatever stood under `path` is unchanged, except that a write in place
 *    that fails after its start leaves the marked file, or removes it where it may. */
TESSORIN_API int overlay_save(const matrix *m, const char *path) TESSORIN_NOEXCEPT;

/* Gets the overlay of folder `path` for display `display` at the target resolution. `path` is
 * a writable buffer of 4096 bytes: the folder on entry, the overlay file's name on return,
 * "DIR/TWxTH_MWxMH" (target, then maximum resolution). The point (*pos_y, *pos_x) is rescaled
 * from maximum to target pixels, rounded down, once the maximum is known. Whatever stands
 * under the name is the answer, except a regular file directly there that starts with "og2-"
 * (a save in place that did not finish); else the overlay is built from "bmp" with the key of
 * "pal" ("rrggbb"; none unless a readable regular file) and saved by overlay_save. The new
 * file takes the name only while it is as the call found it: what appeared meanwhile (another
 * caller's overlay, a FIFO, a link) is the answer, untouched; an unfinished save is replaced
 * only while it is that very file, one rebuild at a time (a lock held elsewhere over 5 s gives
 * -6). Without hard links or an exclusive rename (FAT before Linux 4.9) a plain rename takes
 * the free name, which may replace, never write through, what appeared in that instant. "pal"
 * and "bmp" are opened only once examined as regular files. Each failure logs one line
 * (docs/integrating.md).
 *  0: the overlay file is there, found or built, never an unfinished save; or `path` is not a
 *     folder (nothing changed).
 * -1: `path` cannot be queried. -2, -3, -4: the name of "pal", "bmp" or the overlay file does
 *     not fit its buffer (nothing touched; after -4 `path` is undefined). -5: the overlay
 *     cannot be built (also a platform maximum of 0: the point and `path` as passed in).
 * -6: it cannot be saved; a file that the call wrote in place is removed, nothing else. */
TESSORIN_API int tessorin(char *path, int32_t display, uint32_t *pos_y, uint32_t *pos_x,
                          uint32_t target_height, uint32_t target_width) TESSORIN_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* TESSORIN_H */
