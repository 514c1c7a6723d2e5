#include "tessorin.h"

#include "folder/overlay_size.h"
#include "support/alloc_failure.h"
#include "support/bmp_file.h"
#include "support/call_failure.h"
#include "support/child_process.h"
#include "support/temp_dir.h"
#include "test_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace render_test;
using namespace tessorin_test;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct StepCase {
    const char *name;
    float step_y, step_x;
};

// An 8 x 3 bitmap, and an output slot holding a marker record, so that a result that
// must leave the slot alone, or must clear it, can be told apart from one that did not.
class OverlayScaleFailure : public testing::Test {
  protected:
    void SetUp() override { write_bmp(path_, keyed_picture(8, 3, kMagenta)); }

    int scale(const std::string &path, float step_y, float step_x) {
        return overlay_scale(&slot_, path.c_str(), 255, 0, 255, step_y, step_x);
    }

    // The allocations of a call besides its output's: what reading and sampling the file
    // needs. A refusal makes no more than these.
    int allocations_besides_output() {
        const int whole = count_allocations([&] {
            ASSERT_EQ(scale(path_, 1.0f, 1.0f), 0);
            matrix_free(slot_);
        });
        const int output = count_allocations([] {
            matrix *m = nullptr;
            ASSERT_EQ(matrix_alloc(&m, 4, 16), 0);
            matrix_free(m);
        });
        return whole - output;
    }

    // A refusal allocates at most what reading and sampling need (a size that the overlay
    // file cannot hold is refused before the sampling tables), never the output.
    void expect_refused(const StepCase &c) {
        SCOPED_TRACE(c.name);
        const int besides_output = allocations_besides_output();
        slot_ = marker();
        const int calls =
            count_allocations([&] { EXPECT_EQ(scale(path_, c.step_y, c.step_x), 1); });
        EXPECT_EQ(slot_, nullptr);
        EXPECT_LE(calls, besides_output) << "the output was allocated";
    }

    matrix *marker() { return &marker_; }

    TempDir dir_;
    const std::string path_ = dir_.file("bmp");
    matrix *slot_ = nullptr;

  private:
    matrix marker_{};
};

TEST_F(OverlayScaleFailure, RefusesOutputsThatCannotBeWalkedWithoutAllocatingThem) {
    const StepCase table[] = {
        {"step_x 0: W is 2^32 - 1, not a multiple of 4", 1.0f, 0.0f},
        {"step_y 0: H is 2^32 - 1, not a multiple of 4", 0.0f, 1.0f},
        {"step_x 1e-9: W saturates to 2^32 - 1", 1.0f, 1e-9f},
        {"negative step_x: W wraps to 2^32 - 8, and 2 * W does not fit", 1.0f, -1.0f},
        {"step_x -0: W is 2^31 and 2 * W does not fit", 1.0f, -0.0f},
        {"step_y -0: H is 2^31", -0.0f, 1.0f},
        {"W 65536: wider than the overlay file can say", 1.0f, 8.0f / 65536.0f},
        {"H 65536: taller than the overlay file can say", 3.0f / 65536.0f, 1.0f},
        {"tiny step_x: W is 2^31 and 2 * W does not fit", 1.0f, std::ldexp(1.0f, -28)},
        {"step_x +inf: no columns", 1.0f, kInf},
        {"step_x NaN: no columns", 1.0f, kNaN},
        {"step_y +inf: no rows", kInf, 1.0f},
        {"step_y NaN: no rows", kNaN, 1.0f},
        {"negative step_y rounding up to -0: no rows", -1.0f, 1.0f},
    };
    for (const StepCase &c : table) {
        expect_refused(c);
    }
}

// The largest output that the overlay file can describe, 65532 x 65532, needs 8 GiB: with a
// 64-bit size_t allocating it is left to the allocator; with a 32-bit one its block would wrap.
TEST_F(OverlayScaleFailure, RefusesBlocksThatA32BitSizeCannotHold) {
    if (sizeof(std::size_t) != 4) {
        GTEST_SKIP() << "only a 32-bit size_t cannot hold these blocks";
    }
    const float step_y = 3.0f / 65532.0f;
    const float step_x = 8.0f / 65532.0f;
    ASSERT_EQ(tsr::overlay_output_size(3, step_y), 65532u);
    ASSERT_EQ(tsr::overlay_output_size(8, step_x), 65532u);
    expect_refused({"65532 x 65532 pixels", step_y, step_x});
}

// The largest output that the overlay file can describe along either axis is built.
TEST_F(OverlayScaleFailure, Builds65532PixelsAlongEitherAxis) {
    const StepCase table[] = {{"65532 wide", 1.0f, 8.0f / 65532.0f},
                              {"65532 high", 3.0f / 65532.0f, 1.0f}};
    for (const StepCase &c : table) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(
            std::max(tsr::overlay_output_size(8, c.step_x), tsr::overlay_output_size(3, c.step_y)),
            65532u);
        ASSERT_EQ(scale(path_, c.step_y, c.step_x), 0);
        EXPECT_EQ(std::max(slot_->width / 2, slot_->height), 65532u);
        matrix_free(slot_);
    }
}

// A file that cannot be read gives 2 even where its output would be refused with 1: the
// file is read to its end before the refusal counts.
TEST_F(OverlayScaleFailure, UnusableBitmapGivesTwoAndLeavesTheSlotAlone) {
    std::vector<uint8_t> cut = bmp_bytes(keyed_picture(8, 3, kMagenta));
    cut.pop_back();
    write_file(dir_.file("cut"), cut);
    BmpHeader sixteen_bits;
    sixteen_bits.bits_per_pixel = 16;
    write_bmp(dir_.file("16bit"), keyed_picture(8, 3, kMagenta), sixteen_bits);

    for (const char *name : {"missing", "cut", "16bit"}) {
        for (float step_x : {1.0f, 0.0f}) {
            SCOPED_TRACE(testing::Message() << name << ", step_x " << step_x);
            slot_ = marker();
            EXPECT_EQ(scale(dir_.file(name), 1.0f, step_x), 2);
            EXPECT_EQ(slot_, marker());
        }
    }
}

// A FIFO or a device as the bitmap is unreadable; the call never blocks on it.
TEST_F(OverlayScaleFailure, NonRegularBitmapGivesTwoWithoutBlocking) {
    ASSERT_EQ(mkfifo(dir_.file("fifo").c_str(), 0600), 0);
    for (const std::string &path : {dir_.file("fifo"), std::string("/dev/zero"), dir_.path()}) {
        SCOPED_TRACE(path);
        const std::string answer = run_in_child(
            [&] {
                slot_ = marker();
                const int r = scale(path, 1.0f, 1.0f);
                return "result " + std::to_string(r) + (slot_ == marker() ? "" : ", slot changed");
            },
            10);
        EXPECT_EQ(answer, "result 2");
    }
}

// A bitmap cut short by another process while it is read, after its size was checked:
// during the rendering, and while a refused output's file is read to its end. Either way
// 2, the slot untouched, nothing left allocated.
TEST_F(OverlayScaleFailure, BitmapCutShortWhileReadGivesTwo) {
    // 400 x 100 pixels: 54 rows of 1200 bytes to a 64 KiB chunk, so two reads of pixels.
    const std::string big = dir_.file("big");
    const StepCase table[] = {{"rendering", 2.25f, 1.5f}, {"refused, read to its end", 1.0f, 0.0f}};
    for (const StepCase &c : table) {
        SCOPED_TRACE(c.name);
        write_bmp(big, keyed_picture(400, 100, kMagenta));
        slot_ = marker();
        bool cut = false;
        {
            // Read 0 is the headers'; the file loses its last 40 rows before read 2.
            const BeforeCall truncation(Call::read, [&](int n) {
                if (n == 2) {
                    cut = truncate(big.c_str(), 54 + 60 * 1200) == 0;
                }
            });
            EXPECT_EQ(scale(big, c.step_y, c.step_x), 2);
        }
        EXPECT_TRUE(cut);
        EXPECT_EQ(slot_, marker());
    }
}

// Failures of the reading buffer give 2 and leave the slot alone; output failures give 1
// and leave null. Nothing is allocated after the failing call, and the sanitizer run
// reports anything left unreleased.
TEST_F(OverlayScaleFailure, EachFailedAllocationGivesItsResult) {
    const int besides_output = allocations_besides_output();
    const int all = count_allocations([&] {
        ASSERT_EQ(scale(path_, 1.0f, 1.0f), 0);
        matrix_free(slot_);
    });
    ASSERT_GT(besides_output, 0);
    ASSERT_GT(all, besides_output) << "the output is allocated after the reading buffer";
    for (int failing = 0; failing < all; ++failing) {
        SCOPED_TRACE(testing::Message() << "allocation " << failing << " of " << all);
        slot_ = marker();
        AllocationFailure fail(failing);
        if (failing < besides_output) {
            EXPECT_EQ(scale(path_, 1.0f, 1.0f), 2);
            EXPECT_EQ(slot_, marker());
        } else {
            EXPECT_EQ(scale(path_, 1.0f, 1.0f), 1);
            EXPECT_EQ(slot_, nullptr);
        }
        EXPECT_EQ(fail.calls(), failing + 1);
    }
}

} // namespace
