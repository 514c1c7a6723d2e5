/*
 * Checks the text form of overlay names in both directions, and the scale steps computed from the
 * same four numbers. Formatting puts a folder in front and needs room for the whole result, while
 * parsing takes the bare name only. Temporary entries left by saves are told apart by the part
 * between the name and the ending.
 */
#include "folder/overlay_folder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using tsr::OverlayName;

// Passes the length explicitly, so the parser judges every byte of the text, a trailing space
// included.
bool parses(const std::string &text, OverlayName *name) {
    return tsr::parse_overlay_name(text.data(), text.size(), name);
}

TEST(OverlayName, FormatsTheDirectoryAndBothResolutionsAndParsesItsOwnPartBack) {
    char out[tsr::kNameBytes];
    const OverlayName name{720, 576, 800, 600};
    ASSERT_TRUE(tsr::format_overlay_name(out, sizeof out, "/ovl/", name));
    EXPECT_STREQ(out, "/ovl//720x576_800x600");
    // The folder already ends in a slash and the formatter adds another, so the last slash is the
    // one before the name.
    OverlayName back{};
    ASSERT_TRUE(parses(std::strrchr(out, '/') + 1, &back));
    EXPECT_EQ(back.target_width, 720u);
    EXPECT_EQ(back.target_height, 576u);
    EXPECT_EQ(back.max_width, 800);
    EXPECT_EQ(back.max_height, 600);
}

// The numbers read as %d writes them, signed: targets above INT32_MAX and a platform's
// negative maximum included, to the last byte that fits.
TEST(OverlayName, WritesEachNumberAsPrintfsDecimalDoes) {
    // Read as signed, 4294967295 becomes -1 and 2147483648 becomes -2147483648, so the second name
    // is "d/-1x-2147483648_-1x-2147483648".
    const OverlayName names[] = {
        {0, 0, 0, 0}, {4294967295u, 2147483648u, -1, INT32_MIN}, {2147483647u, 10, INT32_MAX, 9}};
    for (const OverlayName &name : names) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "d/%dx%d_%dx%d",
                      static_cast<int>(name.target_width), static_cast<int>(name.target_height),
                      name.max_width, name.max_height);
        const std::size_t length = std::strlen(expected);
        char out[64];
        // strlen leaves out the terminator: length + 1 is an exact fit, and length is one byte
        // short.
        EXPECT_TRUE(tsr::format_overlay_name(out, length + 1, "d", name));
        EXPECT_STREQ(out, expected);
        EXPECT_FALSE(tsr::format_overlay_name(out, length, "d", name));
    }
}

TEST(OverlayName, RefusesANameThatDoesNotFitItsBufferWhole) {
    char out[16];
    EXPECT_TRUE(tsr::format_overlay_name(out, sizeof out, "/d", {1, 2, 3, 4})); // 10 bytes
    // "/dir/100x200_30x4" has 17 characters and needs 18 bytes with its terminator.
    EXPECT_FALSE(tsr::format_overlay_name(out, sizeof out, "/dir", {100, 200, 30, 4}));
    char file[tsr::kNameBytes];
    EXPECT_TRUE(tsr::folder_file_name(file, "/ovl", tsr::kKeyName));
    EXPECT_STREQ(file, "/ovl/pal");
    const std::string long_folder(tsr::kNameBytes - 4, 'a'); // with "/bmp" one byte too long
    EXPECT_FALSE(tsr::folder_file_name(file, long_folder.c_str(), tsr::kBitmapName));
}

TEST(OverlayName, ParsesOnlyWhatTheFormatWrites) {
    // Parsing is narrower than formatting: a minus sign is refused although the formatter can
    // write one, and so are leading zeros and numbers above INT32_MAX.
    const char *const refused[] = {"",
                                   "720x576",
                                   "720x576_800x600 ",
                                   "0720x576_800x600",
                                   "720x576_800x-600",
                                   "+720x576_800x600",
                                   "720X576_800x600",
                                   "720x576-800x600",
                                   "720x576_800x600x",
                                   "2147483648x1_1x1",
                                   ".720x576_800x600",
                                   "720x576_800x600/"};
    OverlayName name{};
    for (const char *text : refused) {
        EXPECT_FALSE(parses(text, &name)) << '"' << text << '"';
    }
    EXPECT_TRUE(parses("0x0_0x0", &name));
    EXPECT_TRUE(parses("2147483647x1_1x2147483647", &name));
    EXPECT_EQ(name.max_height, INT32_MAX);
}

TEST(OverlayName, TellsTheLeftoversOfSavesFromOtherEntries) {
    // One digit from 0 to 7 or twelve hexadecimal digits mark a save, eight lower-case characters
    // an earlier one. The front must also be an overlay name, which "bmp" is not.
    const struct {
        const char *entry;
        tsr::Leftover kind;
    } cases[] = {
        {".720x576_800x600.0123456789ab.tmp", tsr::Leftover::save},
        {".720x576_800x600.0.tmp", tsr::Leftover::save},
        {".720x576_800x600.7.tmp", tsr::Leftover::save},
        {".720x576_800x600.8.tmp", tsr::Leftover::none},
        {".720x576_800x600.a1b2c3d4.tmp", tsr::Leftover::earlier_save},
        {".720x576_800x600.A1B2C3D4.tmp", tsr::Leftover::none},
        {".720x576_800x600.a1b2c3d.tmp", tsr::Leftover::none},
        {".bmp.0.tmp", tsr::Leftover::none},
        {".bmp.0123456789ab.tmp", tsr::Leftover::none},
        {"720x576_800x600", tsr::Leftover::none},
        {"bmp.tmp", tsr::Leftover::none},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(tsr::leftover_kind(c.entry, std::strlen(c.entry)), c.kind) << c.entry;
    }
}

TEST(ScaleSteps, AreMaximumOverTargetInSinglePrecision) {
    const tsr::ScaleSteps steps = tsr::scale_steps({720, 576, 800, 600});
    // Exact comparison works because both sides are the same single-precision division; the
    // literals below pin the rounded values.
    EXPECT_EQ(steps.y, 600.0f / 576.0f);
    EXPECT_EQ(steps.x, 800.0f / 720.0f);
    EXPECT_EQ(steps.y, 1.04166663f);
    EXPECT_EQ(steps.x, 1.11111116f);
}

} // namespace
