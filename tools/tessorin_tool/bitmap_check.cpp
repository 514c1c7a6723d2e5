/*
 * Turns the library's verdict on a folder's bitmap into a finding that names the fields at fault.
 * check_bitmap has the library's reader fill a header buffer and return a refusal, or none.
 * describe words a refusal from that buffer, while accepted reports the size and anything unusual
 * about the headers. Only an accepted bitmap comes back with a size.
 */
#include "bitmap_check.h"

#include "image/bitmap_fields.h"
#include "image/bitmap_file.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace tessorin_tool {

namespace {

using tsr::BitmapRefusal;
using tsr::le16;
using tsr::le32;

// Fixed at 4294967295 whatever the width of size_t in this build, so a 64-bit tool judges as the
// device does. A block of 40000 x 40000 x 3 = 4800000000 bytes is beyond it.
constexpr std::size_t kDeviceBlockLimit = UINT32_MAX; // the device's size_t

std::string number(uint64_t value) {
    return std::to_string(value);
}

// What the refusal means for this file, with the values of the fields at fault.
std::string describe(BitmapRefusal refusal, const uint8_t *h, const tsr::BitmapFile &file,
                     int open_error) {
    const uint32_t width = tsr::header_width(h);
    const uint32_t height = tsr::header_height(h);
    // Without a default case, a compiler that checks enum switches can report a refusal that has
    // no text here. The empty string at the end is for `none`, which check_bitmap never passes.
    switch (refusal) {
    case BitmapRefusal::none:
        break;
    case BitmapRefusal::not_opened: // after a status query that found a regular file
    case BitmapRefusal::block_unreachable:
        // An error of 0 means that the read was refused without a system error, so strerror would
        // have nothing useful to say.
        return std::string("cannot be read: ") +
               (open_error != 0 ? std::strerror(open_error) : "no longer a regular file");
    case BitmapRefusal::short_file_header:
        return "shorter than the 14-byte file header";
    case BitmapRefusal::signature:
        return "the signature is not \"BM\"";
    case BitmapRefusal::reserved_1:
        return "the first reserved field (byte 6) is " + number(le16(h + 6)) + ", not 0";
    case BitmapRefusal::reserved_2:
        return "the second reserved field (byte 8) is " + number(le16(h + 8)) + ", not 0";
    case BitmapRefusal::short_info_header:
        return "ends within the 40-byte info header";
    case BitmapRefusal::planes:
        return number(le16(h + 26)) + " planes, not 1";
    case BitmapRefusal::bits_per_pixel:
        return number(le16(h + 28)) + " bits per pixel; the library reads only 24";
    case BitmapRefusal::compression:
        return "compression " + number(le32(h + 30)) + "; the library reads only 0 (none)";
    case BitmapRefusal::width:
        return "width " + number(width) + " is not a multiple of 4";
    case BitmapRefusal::top_down:
        // The field is read as unsigned; the cast brings back the sign, so 0xFFFFFFFB is shown as
        // -5 and not as 4294967291.
        return "a top-down file (height " + std::to_string(static_cast<int32_t>(height)) +
               "); the library reads only rows stored bottom-up";
    case BitmapRefusal::block_too_large:
        return "a pixel block of " + number(width) + " x " + number(height) +
               " x 3 bytes, too large for the device's 32-bit build";
    case BitmapRefusal::empty_block:
        return "width " + number(width) + " x height " + number(height) +
               ": no pixels, and an empty pixel block is never read in full";
    case BitmapRefusal::short_block:
        return "the pixel block is short: " + number(file.bytes_after_headers()) + " of " +
               number(file.block_bytes()) + " bytes after the header";
    }
    return "";
}

// An accepted bitmap, and where its headers are not the plain 40-byte info header with the
// pixels at byte 54, what the library makes of them: an offset that it does not believe
// leaves the pixels at byte 54, which for an offset past the headers is likely wrong.
Finding accepted(const std::string &path, const uint8_t *h, const tsr::BitmapFile &file) {
    constexpr uint32_t kPlainInfoBytes = 40;
    const std::string plain_start = number(tsr::kBitmapHeaderBytes);
    std::string text = "accepted, " + number(tsr::header_width(h)) + " x " +
                       number(tsr::header_height(h)) + " pixels";
    Severity severity = Severity::ok;
    if (const uint32_t info = tsr::header_info_size(h); info != kPlainInfoBytes) {
        text += "; a " + number(info) + "-byte info header";
    }
    const uint32_t offset = tsr::header_pixel_offset(h);
    // A start other than byte 54 means that the offset was followed. Otherwise the offset decides:
    // below 54 is a note, above 54 a warning, and exactly 54 adds nothing. For example, 12 x 5
    // pixels take 180 bytes; with offset 70 the block would end at byte 250, so a file of 240
    // bytes holds it only from byte 54, and the warning appears.
    if (file.block_start() != tsr::kBitmapHeaderBytes) {
        text += "; pixels from byte " + number(file.block_start()) + ", as its pixel offset says";
    } else if (offset < tsr::kBitmapHeaderBytes) {
        severity = Severity::note;
        text += "; pixels from byte " + plain_start + ": the pixel offset " + number(offset) +
                " lies within the headers";
    } else if (offset > tsr::kBitmapHeaderBytes) {
        severity = Severity::warning;
        text += "; pixels from byte " + plain_start + ", not from the pixel offset " +
                number(offset) + ": the file ends before a block of " + number(file.block_bytes()) +
                " bytes from there (cut short?)";
    }
    return {severity, path, text};
}

BitmapCheck refused(const std::string &path, const std::string &fault) {
    return {{Severity::error, path, fault + " (requests for new overlays give -5)"}, std::nullopt};
}

} // namespace

BitmapCheck check_bitmap(const Folder &folder, const FileStatus &status) {
    const std::string path = folder.shown(status.name);
    // Anything but a regular file is refused with the fault already found by the status query,
    // without being opened.
    if (status.kind != FileStatus::regular) {
        return refused(path, status.fault);
    }
    // Zeroed because describe decodes width and height before it looks at the refusal, even when
    // the file was too short or could not be opened.
    uint8_t header[tsr::kBitmapHeaderBytes] = {};
    tsr::BitmapFile file;
    // Cleared first, so that an error left by an earlier call is not taken for one of this read.
    errno = 0;
    const BitmapRefusal refusal =
        file.open_within(folder.library_path(status.name).c_str(), header, kDeviceBlockLimit);
    // Saved at once: building the strings below may change errno.
    const int open_error = errno;
    if (refusal != BitmapRefusal::none) {
        return refused(path, describe(refusal, header, file, open_error));
    }
    return {accepted(path, header, file),
            Size{tsr::header_width(header), tsr::header_height(header)}};
}

} // namespace tessorin_tool
