/*
 * libtessorin: overlay pictures for a display whose output resolution changes. An overlay
 * directory holds a 24-bit uncompressed bitmap "bmp" drawn for the display's maximum
 * resolution and optionally a colour-key file "pal". The library scales it by
 * nearest-neighbour sampling to a target resolution, converts it to packed YUV 4:2:2 (UYVY
 * byte order) with the transparent luma 255 for keyed pixels and pixels outside the
 * picture, and stores it in the same directory as an overlay file, a cache for later
 * requests.
 *
 * Colours are full-range BT.601: luma Y = 0.299 R + 0.587 G + 0.114 B over the whole byte,
 * chroma Cb and Cr centred on 128 over the whole byte too. Colours take luma 0 to 254 (white
 * is stored as 254); luma 255 is reserved for transparency. An overlay file is a 78-byte
 * header followed by the rows, top first, two bytes per pixel.
 *
 * Conventions shared by every function below:
 * - Results are integers, 0 for success; each function has its own small positive codes.
 * - Creating functions store the new record in the caller's pointer variable (a "slot").
 *   On failure they release what they obtained and leave null in the slot, unless stated
 *   otherwise.
 * - Records are malloc'd; release each exactly once with the matching *_free function,
 *   which accepts null and does not change the caller's variable.
 * - Only tessorin() logs (syslog, LOG_ERR); the library never opens or closes the log.
 * - No global state: calls on different records and files may run on different threads.
 *   Concurrent requests and saves for the same overlay file are safe: the name shows one
 *   complete file, one that fails removes no other's file, and writes in place are made one
 *   at a time.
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

/* `height` rows of `width` bytes in one contiguous block: row i starts at
 * row_table[0] + i * width. The record owns the row table and, through row_table[0], the
 * block. */
typedef struct matrix {
    uint32_t width;      /* bytes per row */
    uint32_t height;     /* rows, at least 1 */
    uint8_t **row_table; /* `height` row addresses */
} matrix;

/* A loaded bitmap file: its first 54 bytes as read (the 14-byte file header, then the
 * 40-byte info header, little-endian), then the pointer to the pixel block of width * height
 * * 3 bytes (rows bottom-up, pixels left to right as blue, green, red). Packed: 58 bytes
 * with 32-bit pointers, 62 with 64-bit ones. */
typedef struct __attribute__((packed)) bitmap {
    uint8_t header[54];
    uint8_t *pixels; /* null until allocated */
} bitmap;

/* Allocates a matrix of `rows` rows of `bytes_per_row` bytes into *slot; whatever *slot
 * held is overwritten without being released. The bytes are not initialised.
 * 0: *slot holds the matrix; release it with matrix_free.
 * 1: no matrix: an allocation failed, or the request is refused because its block would be
 *    empty (0 rows or 0 bytes per row) or its block or row table would not fit in size_t.
 *    *slot holds null and nothing stays allocated. */
TESSORIN_API int matrix_alloc(matrix **slot, uint32_t rows,
                              uint32_t bytes_per_row) TESSORIN_NOEXCEPT;

/* Releases the block, the row table and the record of `m`; null does nothing. */
TESSORIN_API void matrix_free(matrix *m) TESSORIN_NOEXCEPT;

/* Loads the bitmap file `path` into *slot; whatever *slot held is overwritten without being
 * released. Accepted: signature "BM", both reserved fields 0, 1 plane, 24 bits per pixel,
 * no compression, a width that is a multiple of 4, rows stored bottom-up (a height that is
 * not negative read as signed). The pixel block is read from the pixel offset (bytes 10 to
 * 13) where that lies past byte 54 and the file holds the whole block from there (after a
 * larger info header or a colour table), else from byte 54; bytes after it are ignored. The
 * record's header holds the file's first 54 bytes either way. Only a regular file (after
 * symbolic links) is read, and the call never waits on the file.
 * 0: *slot holds the bitmap; release it with bitmap_free.
 * 1: out of memory, or a block of width * height * 3 bytes that size_t cannot represent.
 * 2: not a bitmap of the accepted kind; a top-down file (negative height) on every build,
 *    found before anything but the record is allocated or read past the headers.
 * 3: the file cannot be opened, is not a regular file (a FIFO, a folder, a device), or a
 *    header or the pixel block cannot be read in full (also every file with a width or
 *    height of 0: its empty block is never read in full).
 * The first failing check decides, in this order: the record's allocation (1), opening
 * (3), the file header (3, then 2), the info header (3, then 2, the top-down height last),
 * the block's size (1), an empty or short file (3), the block's allocation (1), reading it
 * (3).
 * On every failure *slot holds null and the file is closed. */
TESSORIN_API int bitmap_load(const char *path, bitmap **slot) TESSORIN_NOEXCEPT;

/* Releases the pixel block and the record of `b`; null does nothing. */
TESSORIN_API void bitmap_free(bitmap *b) TESSORIN_NOEXCEPT;

/* Splits `b` into three top-down planes of one byte per pixel (row 0 is the picture's top
 * row). Each slot must hold null or a matrix that may be released: a failure releases all
 * three. `b` is only read.
 * 0: the slots hold the planes; the caller releases each with matrix_free.
 * 1: a plane cannot be allocated (this includes a record with a width or height of 0, for
 *    which no plane exists); all three slots hold null and nothing of `b` was read. */
TESSORIN_API int bitmap_get_matrices(const bitmap *b, matrix **red, matrix **green,
                                     matrix **blue) TESSORIN_NOEXCEPT;

/* Builds the packed overlay picture of the bitmap file `bitmap_path` for one pair of scale
 * steps (source pixels per output pixel; above 1 reduces, below 1 enlarges). The output is
 * W pixels by H rows, each the smallest multiple of 4 not below the single-precision
 * quotient of source size and step, rounded up; it holds 2 * W bytes per row in groups of
 * four pixels Cb Y0 Cr Y1 Cb Y2 Cr Y3. Samples whose red, green and blue equal
 * key_r, key_g, key_b (a component above 255 matches nothing) and samples outside the
 * picture get luma 255; no colour produces 255. An outside sample's pair keeps the chroma
 * that its position last had from an inside sample, neutral (byte 128) before any. Every
 * byte of the output is written.
 * The file is read as bitmap_load reads it (the same checks in the same order, a regular
 * file only, never waiting) but streamed: besides the output, the call holds a buffer of
 * about 64 KiB (at least one source row) and tables in proportion to W and H, whatever the
 * bitmap's size.
 * 0: *out holds the picture; release it with matrix_free.
 * 1: the output cannot be allocated, or is refused because W or H is above 65535 or is not
 *    a multiple of 4 (a step of 0 gives 2^32 - 1; negative or tiny steps give sizes above
 *    65535), or its block or row table would not fit in size_t; an empty output (a step of
 *    +inf or NaN) is refused too. Nothing of a refused output is allocated. The file is
 *    still read to its end first, so a file that cannot be read gives 2 instead. *out holds
 *    null.
 * 2: the file is one that bitmap_load refuses for what it holds or how it reads (its results
 *    2 and 3, and 1 for a block that size_t cannot represent), it was cut short while being
 *    read, or the reading buffer cannot be allocated; *out is untouched. */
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

/* Gets the overlay in directory `path` for a target resolution of the display `display`.
 * `path` is a writable buffer of at least 4096 bytes holding the directory on entry and,
 * from the point where it is named, the overlay file's name on return,
 * "DIR/TWxTH_MWxMH" (target width and height, maximum width and height). The point
 * (*pos_y, *pos_x) is rescaled from maximum-resolution to target-resolution pixels in
 * unsigned 32-bit arithmetic (rounded down) once the maximum resolution is known.
 * Whatever stands under the overlay name is the answer (an empty file and a folder too),
 * except a regular file directly under the name, readable by the caller, whose first four
 * bytes are "og2-": what a save in place that could not finish leaves, which is built again
 * and replaced. A cache hit reads no more than those four bytes and checks nothing else of
 * the file. Otherwise the overlay is built from "bmp" with the colour key of "pal" (text
 * "%02x%02x%02x", red green blue) and saved with overlay_save's guarantees, taking the name
 * only while it is as the request found it: whatever appeared there meanwhile (another
 * caller's overlay, a FIFO, a link) is the answer, left untouched (0); an unfinished save is
 * replaced only while it is that very file, one rebuild at a time (another holder of its
 * lock for over 5 s gives -6). 0 never leaves an unfinished save under the name. Where the
 * file system has neither hard links nor an exclusive rename (FAT before Linux 4.9), a plain
 * rename takes the free name: in that instant it may replace, never write through, what
 * appeared. "pal" and "bmp" are opened only once examined as regular files: no FIFO or
 * device is ever opened, and a "pal" that is missing, unreadable or no regular file sets no
 * key.
 *  0: the overlay file exists under the name in `path` (found or built); or `path` exists
 *     and is not a directory: then nothing is changed at all.
 * -1: `path` cannot be queried ("Could not find the overlay"); nothing changed.
 * -2, -3, -4: a file name cannot be formed (palette, bitmap, overlay): formatting fails,
 *     or the name with its terminator does not fit its 4096-byte buffer. Nothing is
 *     touched; after -4 the content of `path` is not defined.
 * -5: the overlay cannot be built ("Could not scale the overlay"): no usable "bmp", memory,
 *     an empty target. Also when the platform reports a maximum width or height of 0:
 *     then the point and `path` are left as passed in and no file is touched.
 * -6: the overlay cannot be saved ("Could not save the overlay"). A save that left part of
 *     the overlay in a file written in place has removed that name ("Could not remove NAME:
 *     REASON" when the removal fails for a reason other than ENOENT); anything else under the
 *     name afterwards, such as an overlay another caller finished meanwhile, is left as it is. */
TESSORIN_API int tessorin(char *path, int32_t display, uint32_t *pos_y, uint32_t *pos_x,
                          uint32_t target_height, uint32_t target_width) TESSORIN_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* TESSORIN_H */
