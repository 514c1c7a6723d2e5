/*
 * Runs the bitmap reader's own checks on a file and returns what they saw as plain values, so the
 * diagnosis follows the same rules as loading.
 */
#include "folder/bitmap_fields.h"
#include "folder/bitmap_file.h"

#include <cerrno>

namespace tsr {

BitmapReport report_bitmap(const char *path, std::size_t block_limit) noexcept {
    // Zeroed because a short file fills only part of it, and every field is decoded below.
    uint8_t h[kBitmapHeaderBytes] = {};
    BitmapFile file;
    // Keeps an earlier call's error out of the report.
    errno = 0;
    const BitmapRefusal refusal = file.open_within(path, h, block_limit);
    return {.refusal = refusal,
            .error = errno,
            .reserved_1 = header_reserved_1(h),
            .reserved_2 = header_reserved_2(h),
            .planes = header_planes(h),
            .bits_per_pixel = header_bits_per_pixel(h),
            .compression = header_compression(h),
            .pixel_offset = header_pixel_offset(h),
            .info_header_bytes = header_info_size(h),
            .width = header_width(h),
            .height = static_cast<int32_t>(header_height(h)),
            .block_bytes = file.block_bytes(),
            .bytes_after_headers = file.bytes_after_headers(),
            .block_start = file.block_start()};
}

} // namespace tsr
