/*
 * libtessorin: overlay pictures for a display whose output resolution changes. tessorin()
 * scales an overlay folder's bitmap "bmp", with the colour key of "pal", to a target resolution
 * as packed UYVY (full-range BT.601, luma 255 transparent), cached there as an overlay file.
 *
 * Results are 0 for success, else small codes of each function's own. A creating function
 * stores its malloc'd record in the caller's pointer (its "slot"), null on failure with
 * nothing left allocated; release each record once with its *_free, which accepts null. Only
 * tessorin() logs (syslog, LOG_ERR; the log is never opened or closed). No global state: calls
 * may run on any threads; concurrent requests and saves of one overlay file are safe, except
 * saves in place (overlay_save), which callers serialise.
 */
#ifndef TESSORIN_H
#define TESSORIN_H

#include <stdint.h>

/* The library's version, major.minor.patch, as the package files state it too. */
#define TESSORIN_VERSION_MAJOR 1
#define TESSORIN_VERSION_MINOR 1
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

/* Writes `m` (not null) as the overlay file `path`: a 78-byte header ("og20", 2, 16, the
 * width in pixels (m->width / 2, rounded down) and the height, each 16-bit little-endian,
 * FF FF, 1, 65 zero bytes), then the m->width * m->height bytes of the block. `m` is neither
 * changed nor released. The call never ends the caller with a SIGPIPE or SIGXFSZ of its own
 * (see below), leaves the calling thread's signal mask and all dispositions as they were,
 * and makes again the calls that a signal interrupts. docs/saving.md tells the guarantees
 * at length.
 * Where the bytes go:
 * - Nothing or a regular file under `path`: a new file in the same folder is written, synced
 *   and renamed over `path`, so that the name shows the old state or the whole new file. A
 *   replaced file keeps its permission bits; a new one gets 0666 less the umask.
 * - A symbolic link is followed by the kernel as the caller's own open() would follow it, so
 *   that fs.protected_symlinks applies, to root too. Its final target is replaced the same
 *   way (the new file beside the target) and the link stays; a link whose target is missing
 *   or that the kernel does not follow gives 2 and changes nothing.
 * - Anything else (a FIFO, a device, directly or as a link's target) is written in place,
 *   through an open for writing as the caller's own (with O_CREAT, so that
 *   fs.protected_fifos and fs.protected_regular apply), and never created: a FIFO without a
 *   reader is refused at once rather than waited for.
 * - A regular file whose folder refuses a new file or the rename over it (mode 0500, sticky
 *   and the file another user's) is written in place too, unprotected against a power cut
 *   during the write. Where the file system can reserve the space first, a full disk, quota
 *   or file-size limit leaves the old file as it was. Its first four bytes become "og2-"
 *   before anything else is written and the new header comes last, so that a write that
 *   cannot finish, or a killed writer, leaves a file that tessorin() does not serve but
 *   builds again; the save also removes the name where the folder allows it.
 * The new file's temporary names are ".<name>.<12 random hexadecimal digits>.tmp", created
 * exclusively and never through a link or node that stands there: nothing another user puts
 * in the folder stops a save or is changed by it. A killed save leaves nothing where the
 * file system has unnamed files (O_TMPFILE) and /proc is mounted; else, and in the moment
 * before the rename, one such file beside the target. The next save of the name removes
 * those of its own user whose writer is dead, when it can list the folder. Left are: in a
 * folder that may be written and searched but not listed (0300, 0333), one file per writer
 * killed during its write; another user's, until that user saves the name; and one whose
 * mode gives its owner neither read nor write (a writer killed at the moment of its
 * creation under a umask that takes both away, or just before the rename of a file of mode
 * 0). SIGPIPE and SIGXFSZ are blocked in the calling thread during the call, and only the one
 * that a failed write of the call raised itself is taken back: the call returns 2 instead of
 * ending the process, and the same signal sent by anyone else is delivered when it returns.
 * The folder is not synced after the rename: after a power cut the name shows the old state
 * (nothing, for a new file) or the new file, never a part except where written in place.
 * 0: the file holds the header and the whole picture.
 * 2: any file failure (a FIFO's reader that leaves, a full disk included), a picture of 0
 *    bytes, a width in pixels or height above 65535 (an odd m->width is not refused; nothing
 *    is then created or changed), and a dangling link. After a failure of the replacement,
 *    nothing of the attempt is left and whatever stood under `path` (or at a link's target)
 *    is unchanged. */
TESSORIN_API int overlay_save(const matrix *m, const char *path) TESSORIN_NOEXCEPT;

/* Gets the overlay of folder `path` for display `display` at the target resolution. `path` is
 * a writable buffer of 4096 bytes: the folder on entry, the overlay file's name on return,
 * "DIR/TWxTH_MWxMH" (target, then maximum resolution). The point (*pos_y, *pos_x) is rescaled
 * from maximum to target pixels, rounded down, once the maximum is known. Whatever stands
 * under the name is the answer, except a regular file directly there that starts with "og2-"
 * (a save in place that did not finish); else the overlay is built from "bmp" with the key of
 * "pal" ("rrggbb"; none unless a readable regular file) and saved by overlay_save. Each
 * failure logs one line (docs/integrating.md).
 *  0: the overlay file is there, found or built; or `path` is not a folder (nothing changed).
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
