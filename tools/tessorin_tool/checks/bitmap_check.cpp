#include "tessorin_tool/checks/bitmap_check.h"

#include "folder/bitmap_rules.h"

#include <cstdint>
#include <cstring>

namespace tessorin_tool {

namespace {

using tsr::BitmapRefusal;
using tsr::BitmapReport;

constexpr std::size_t kDeviceBlockLimit = UINT32_MAX; // the device's size_t

std::string number(uint64_t value) {
    return std::to_string(value);
}

// What the refusal means for this file, with the values of the fields at fault.
std::string describe(const BitmapReport &r) {
    switch (r.refusal) {
    case BitmapRefusal::none:
        break;
    case BitmapRefusal::not_opened: // after a status query that found a regular file
    case BitmapRefusal::block_unreachable:
        return std::string("cannot be read: ") +
               (r.error != 0 ? std::strerror(r.error) : "no longer a regular file");
    case BitmapRefusal::short_file_header:
        return "shorter than the " + number(tsr::kBitmapFileHeaderBytes) + "-byte file header";
    case BitmapRefusal::signature:
        return "the signature is not \"BM\"";
    case BitmapRefusal::reserved_1:
        return "the first reserved field (byte 6) is " + number(r.reserved_1) + ", not 0";
    case BitmapRefusal::reserved_2:
        return "the second reserved field (byte 8) is " + number(r.reserved_2) + ", not 0";
    case BitmapRefusal::short_info_header:
        return "ends within the " + number(tsr::kBitmapInfoHeaderBytes) + "-byte info header";
    case BitmapRefusal::planes:
        return number(r.planes) + " planes, not 1";
    case BitmapRefusal::bits_per_pixel:
        return number(r.bits_per_pixel) + " bits per pixel; the library reads only 24";
    case BitmapRefusal::compression:
        return "compression " + number(r.compression) + "; the library reads only 0 (none)";
    case BitmapRefusal::width:
        return "width " + number(r.width) + " is not a multiple of 4";
    case BitmapRefusal::top_down:
        return "a top-down file (height " + std::to_string(r.height) +
               "); the library reads only rows stored bottom-up";
    case BitmapRefusal::block_too_large:
        return "a pixel block of " + number(r.width) + " x " + std::to_string(r.height) +
               " x 3 bytes, too large for the device's 32-bit build";
    case BitmapRefusal::empty_block:
        return "width " + number(r.width) + " x height " + std::to_string(r.height) +
               ": no pixels, and an empty pixel block is never read in full";
    case BitmapRefusal::short_block:
        return "the pixel block is short: " + number(r.bytes_after_headers) + " of " +
               number(r.block_bytes) + " bytes after the header";
    }
    return "";
}

// An accepted bitmap, and where its headers are not the plain 40-byte info header with the
// pixels at byte 54, what the library makes of them: an offset that it does not believe
// leaves the pixels at byte 54, which for an offset past the headers is likely wrong.
Finding accepted(const std::string &path, const BitmapReport &r) {
    const std::string plain_start = number(tsr::kBitmapHeaderBytes);
    std::string text =
        "accepted, " + number(r.width) + " x " + std::to_string(r.height) + " pixels";
    Severity severity = Severity::ok;
    if (r.info_header_bytes != tsr::kBitmapInfoHeaderBytes) {
        text += "; a " + number(r.info_header_bytes) + "-byte info header";
    }
    if (r.block_start != tsr::kBitmapHeaderBytes) {
        text += "; pixels from byte " + number(r.block_start) + ", as its pixel offset says";
    } else if (r.pixel_offset < tsr::kBitmapHeaderBytes) {
        severity = Severity::note;
        text += "; pixels from byte " + plain_start + ": the pixel offset " +
                number(r.pixel_offset) + " lies within the headers";
    } else if (r.pixel_offset > tsr::kBitmapHeaderBytes) {
        severity = Severity::warning;
        text += "; pixels from byte " + plain_start + ", not from the pixel offset " +
                number(r.pixel_offset) + ": the file ends before a block of " +
                number(r.block_bytes) + " bytes from there (cut short?)";
    }
    return {severity, path, text};
}

BitmapCheck refused(const std::string &path, const std::string &fault, bool read,
                    const std::string &repair = "") {
    return {{Severity::error, path,
             (read ? fault + " (requests for new overlays give -5)" : fault) + repair},
            std::nullopt};
}

// How to mend a bitmap that the library refuses for what it holds (not for a failed read):
// import writes the one kind the library reads.
std::string repair(const BitmapReport &r, const std::string &directory) {
    if (r.refusal == BitmapRefusal::not_opened || r.refusal == BitmapRefusal::block_unreachable) {
        return "";
    }
    return "; to repair it, convert the picture to PNG and import it: tessorin-tool import "
           "PICTURE.png " +
           directory;
}

} // namespace

BitmapCheck check_bitmap(const Folder &folder, const FileStatus &status, bool read) {
    const std::string path = folder.shown(status.name);
    if (status.kind == FileStatus::missing) {
        return refused(path, status.fault, read,
                       "; tessorin-tool import PICTURE.png " + folder.path() + " writes one");
    }
    if (status.kind != FileStatus::regular) {
        return refused(path, status.fault, read);
    }
    const BitmapReport report =
        tsr::report_bitmap(folder.library_path(status.name).c_str(), kDeviceBlockLimit);
    if (report.refusal != BitmapRefusal::none) {
        return refused(path, describe(report), read, repair(report, folder.path()));
    }
    return {accepted(path, report), Size{report.width, static_cast<uint32_t>(report.height)}};
}

} // namespace tessorin_tool
