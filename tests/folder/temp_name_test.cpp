// The temporary names a save gives and the rules that recognise them agree: every name made
// is recognised with the part of the saved name it keeps, no two names made are the same,
// and nothing else is recognised but the names of the slot form and, apart, those of the
// letter form.
#include "folder/temp_name.h"

#include "support/call_failure.h"
#include "support/child_process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <iterator>
#include <optional>
#include <sys/prctl.h>
#if __has_include(<linux/filter.h>)
#include <linux/filter.h>
#include <linux/seccomp.h>
#define TESSORIN_TEST_SECCOMP 1
#endif
#include <sys/syscall.h>

#include <algorithm>
#include <set>
#include <string>

namespace {

std::size_t stem_of(const std::string &entry) {
    return tsr::temp_name_stem(entry.data(), entry.size());
}

TEST(TempName, EveryNameMadeIsNewAndRecognisedWithThePartItKeeps) {
    std::set<std::string> made;
    for (const std::size_t length : {std::size_t{1}, std::size_t{15}, tsr::kTempNameKeeps - 1,
                                     tsr::kTempNameKeeps, std::size_t{NAME_MAX}}) {
        const std::string name(length, 'n');
        const std::size_t kept = std::min(length, tsr::kTempNameKeeps);
        for (int i = 0; i < 100; ++i) {
            SCOPED_TRACE(testing::Message() << length << " bytes, name " << i);
            char temp[tsr::kTempNameBytes];
            tsr::temp_name(name.c_str(), static_cast<unsigned>(i), temp);
            const std::string entry = temp;
            EXPECT_EQ(entry.substr(0, 2 + kept), "." + name.substr(0, kept) + ".");
            EXPECT_LE(entry.size(), std::size_t{NAME_MAX});
            EXPECT_EQ(stem_of(entry), kept);
            EXPECT_TRUE(made.insert(entry).second) << entry << " made twice";
        }
    }
}

// In this process, from now on, the kernel answers getrandom with ENOSYS, as Linux before
// 3.17 does.
bool refuse_getrandom() {
#ifndef TESSORIN_TEST_SECCOMP
    return false; // a C library shipped without the kernel's headers
#else
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_getrandom, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
#endif
}

// Without getrandom the names come from /dev/urandom, and without that too from a source
// that cannot fail: they stay well formed and differ from attempt to attempt.
TEST(TempName, NamesAreMadeWithoutGetrandomAndWithoutDevUrandom) {
    for (const bool device : {true, false}) {
        SCOPED_TRACE(device ? "/dev/urandom" : "neither");
        const std::string answer = tessorin_test::run_in_child(
            [&] {
                if (!refuse_getrandom()) {
                    return std::string("skip: no seccomp filter here (an emulator refuses "
                                       "its guest's own; some C libraries lack its headers)");
                }
                std::optional<tessorin_test::CallFailure> no_device;
                if (!device) {
                    no_device.emplace(tessorin_test::Call::open, ENOENT);
                }
                std::set<std::string> made;
                for (unsigned attempt = 0; attempt < 64; ++attempt) {
                    char temp[tsr::kTempNameBytes];
                    tsr::temp_name("720x576_800x600", attempt, temp);
                    if (stem_of(temp) != 15 || !made.insert(temp).second) {
                        return std::string("bad or repeated name ") + temp;
                    }
                }
                return std::string("ok");
            },
            30);
        if (answer.starts_with("skip: ")) {
            GTEST_SKIP() << answer.substr(6);
        }
        EXPECT_EQ(answer, "ok");
    }
}

TEST(TempName, RecognisesTheNamesOfVersion110) {
    for (const char *entry : {".a.0.tmp", ".720x576_800x600.7.tmp"}) {
        SCOPED_TRACE(entry);
        EXPECT_EQ(stem_of(entry), std::string(entry).size() - 7);
    }
}

TEST(TempName, TellsTheNamesOfTheVersionsBefore110Apart) {
    using namespace std::string_literals;
    const std::string random(tsr::kTempRandomChars, 'a');
    const struct {
        std::string entry;
        std::size_t stem;
        std::size_t old_stem;
    } cases[] = {
        {".a.a1b2c3d4.tmp", 0, 1},       {".720x576_800x600.0z9y8x7w.tmp", 0, 15},
        {".a.a1b2c3d.tmp", 0, 0},   // a letter short
        {".a.A1B2C3D4.tmp", 0, 0},  // upper case
        {".a.a1b2c3d4.tmp2", 0, 0}, // another ending
        {"..a1b2c3d4.tmp", 0, 0},   // of an empty name
        {".a." + random + ".tmp", 1, 0}, {".a.7.tmp", 1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(stem_of(c.entry), c.stem);
        EXPECT_EQ(tsr::old_temp_name_stem(c.entry.data(), c.entry.size()), c.old_stem);
    }
}

TEST(TempName, RecognisesNothingElse) {
    using namespace std::string_literals;
    const std::string random(tsr::kTempRandomChars, 'a');
    const std::string too_long = "." + std::string(NAME_MAX - 6, 'n') + ".0.tmp";
    for (const std::string &entry : {"..0.tmp"s,
                                     "." + random + ".tmp", // of an empty name
                                     ".a.8.tmp"s,
                                     ".a.00.tmp"s,
                                     ".a..tmp"s,
                                     ".a.x.tmp"s,
                                     ".a.0.tmp2"s,
                                     ".a.0tmp"s,
                                     ".a-0.tmp"s,
                                     "a.0.tmp"s,
                                     ".0.tmp"s,
                                     ""s,
                                     too_long,
                                     ".a." + random.substr(1) + ".tmp",  // a digit short
                                     ".a." + random + "0.tmp",           // a digit too many
                                     ".a." + random.substr(1) + "g.tmp", // not hexadecimal
                                     ".a." + random.substr(1) + "A.tmp", // upper case
                                     ".a.a1b2c3d4.tmp"s,                 // the letter form
                                     "a." + random + ".tmp",
                                     ".a." + random + ".tmp2"}) {
        SCOPED_TRACE(entry == too_long ? "too long" : entry);
        EXPECT_EQ(stem_of(entry), 0u);
    }
}

} // namespace
