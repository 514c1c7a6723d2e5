/*
 * Builds overlay headers in local buffers and compares them byte by byte, then spoils one byte at
 * a time to see which offset the fault check reports, where an offset of kOverlayHeaderBytes means
 * no fault.
 */
#include "folder/overlay_folder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using tsr::kOverlayHeaderBytes;

TEST(OverlayHeader, HoldsTheMagicTheConstantsAndBothSizesLowByteFirst) {
    uint8_t header[kOverlayHeaderBytes];
    // A byte that the builder left unwritten would keep 0xAA and fail the zero check below.
    std::memset(header, 0xAA, sizeof header);
    tsr::build_overlay_header(header, 720, 576);
    // 720 is 0x02D0 and 576 is 0x0240, hence D0 02 and 40 02.
    const uint8_t start[] = {0x6F, 0x67, 0x32, 0x30, 2, 16, 0xD0, 0x02, 0x40, 0x02, 0xFF, 0xFF, 1};
    EXPECT_EQ(std::memcmp(header, start, sizeof start), 0);
    for (std::size_t at = sizeof start; at < kOverlayHeaderBytes; ++at) {
        EXPECT_EQ(header[at], 0) << at;
    }
    EXPECT_EQ(tsr::overlay_header_width(header), 720);
    EXPECT_EQ(tsr::overlay_header_height(header), 576);
    EXPECT_EQ(tsr::overlay_header_fault(header).offset, kOverlayHeaderBytes);
    EXPECT_EQ(tsr::overlay_file_bytes(720, 576), 78u + 2u * 720u * 576u);
    // The ull operand makes the product 64 bits wide: 8589672450 does not fit in 32.
    EXPECT_EQ(tsr::overlay_file_bytes(65535, 65535), 78u + 2u * 65535ull * 65535u);
}

TEST(OverlayHeader, NamesTheFirstByteThatNoOverlayFileHas) {
    const struct {
        std::size_t offset;
        uint8_t value;
        uint8_t expected;
    } cases[] = {{0, 'O', 'o'},    {3, '1', '0'}, {4, 3, 2},  {5, 0, 16},   {10, 0, 0xFF},
                 {11, 0xFE, 0xFF}, {12, 0, 1},    {13, 1, 0}, {77, 0xFF, 0}};
    for (const auto &c : cases) {
        uint8_t header[kOverlayHeaderBytes];
        tsr::build_overlay_header(header, 8, 2);
        header[c.offset] = c.value;
        const tsr::HeaderFault fault = tsr::overlay_header_fault(header);
        EXPECT_EQ(fault.offset, c.offset);
        EXPECT_EQ(fault.found, c.value) << c.offset;
        EXPECT_EQ(fault.expected, c.expected) << c.offset;
    }
    uint8_t any_size[kOverlayHeaderBytes];
    // Bytes 6 to 9 hold the sizes, and neither extreme counts as a fault.
    tsr::build_overlay_header(any_size, 0xFFFF, 0);
    EXPECT_EQ(tsr::overlay_header_fault(any_size).offset, kOverlayHeaderBytes);
}

} // namespace
