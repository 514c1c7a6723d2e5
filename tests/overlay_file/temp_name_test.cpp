// The temporary names a save gives and the rule that recognises them agree: every name made
// is recognised with the part of the saved name it keeps, and nothing else is.
#include "overlay_file/temp_name.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

std::size_t stem_of(const std::string &entry) {
    return tsr::temp_name_stem(entry.data(), entry.size());
}

TEST(TempName, EveryNameMadeIsRecognisedWithThePartItKeeps) {
    for (const std::size_t length : {std::size_t{1}, std::size_t{15}, tsr::kTempNameKeeps - 1,
                                     tsr::kTempNameKeeps, std::size_t{NAME_MAX}}) {
        const std::string name(length, 'n');
        for (unsigned slot = 0; slot < tsr::kTempSlots; ++slot) {
            SCOPED_TRACE(testing::Message() << length << " bytes, slot " << slot);
            char temp[tsr::kTempNameBytes];
            tsr::temp_name(name.c_str(), slot, temp);
            const std::string made = temp;
            const std::size_t kept = std::min(length, tsr::kTempNameKeeps);
            EXPECT_EQ(made, "." + name.substr(0, kept) + "." + std::to_string(slot) + ".tmp");
            EXPECT_LE(made.size(), std::size_t{NAME_MAX});
            EXPECT_EQ(stem_of(made), kept);
        }
    }
}

TEST(TempName, RecognisesNothingElse) {
    using namespace std::string_literals;
    const std::string too_long = "." + std::string(tsr::kTempNameKeeps + 1, 'n') + ".0.tmp";
    for (const std::string &entry :
         {"..0.tmp"s, // of an empty name
          ".a.8.tmp"s, ".a.00.tmp"s, ".a..tmp"s, ".a.x.tmp"s, ".a.0.tmp2"s, ".a.0tmp"s, ".a-0.tmp"s,
          "a.0.tmp"s, ".0.tmp"s, ""s, too_long}) {
        SCOPED_TRACE(entry == too_long ? "too long" : entry);
        EXPECT_EQ(stem_of(entry), 0u);
    }
}

} // namespace
