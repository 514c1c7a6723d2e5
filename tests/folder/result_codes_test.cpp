/*
 * Walks the result codes from 0 down to -6 and just beyond, checking the texts each one maps to.
 */
#include "folder/overlay_folder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(ResultCodes, EveryFailureHasItsLogMessageAndAMeaning) {
    const char *const logged[] = {
        "Could not find the overlay\n",  "Could not give the palette a name\n",
        "Could not find the bitmap\n",   "Could not give the overlay a name\n",
        "Could not scale the overlay\n", "Could not save the overlay\n"};
    for (int result = -1; result >= -6; --result) {
        // Code -1 maps to entry 0 and -6 to entry 5.
        EXPECT_STREQ(tsr::result_log_message(result), logged[-result - 1]);
        ASSERT_NE(tsr::result_meaning(result), nullptr);
        EXPECT_EQ(std::strncmp(tsr::result_meaning(result), "could not ", 10), 0);
    }
    EXPECT_STREQ(tsr::result_meaning(0), "overlay ready");
    // INT32_MIN has no positive counterpart in an int, so negating it for an index would overflow.
    for (const int outside : {1, -7, INT32_MIN}) {
        EXPECT_EQ(tsr::result_log_message(outside), nullptr);
        EXPECT_EQ(tsr::result_meaning(outside), nullptr);
    }
}

} // namespace
