/*
 * Pins how the text of a key file becomes a colour key and back, through files written to a
 * temporary directory. Texts go through read_key_file, whose result carries a fault, the progress
 * of the scan and the key. The last test closes the loop by reading back what key_file_text
 * writes.
 */
#include "folder/overlay_folder.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using tessorin_test::TempDir;
using tessorin_test::write_text;
using tsr::KeyFault;
using tsr::kNoKey;

TEST(KeyFile, ReadsThreeFieldsOfAtMostTwoDigitsOrSaysWhyThereIsNoKey) {
    // A field ends after two characters or at white space: "ff00f" gives ff, 00 and f (15), and
    // "10203040" leaves its last pair unread. A minus sign takes one of the two characters, so
    // "-1" wraps to 0xFFFFFFFF.
    const struct {
        const char *text;
        KeyFault fault;
        int converted;
        uint32_t r, g, b;
    } cases[] = {
        {"ff00ff", KeyFault::none, 3, 255, 0, 255},
        {"FF00FF\n", KeyFault::none, 3, 255, 0, 255},
        {" ff 00\tff", KeyFault::none, 3, 255, 0, 255},
        {"ff00f", KeyFault::none, 3, 255, 0, 15},
        {"10203040", KeyFault::none, 3, 0x10, 0x20, 0x30},
        {"ff00", KeyFault::fields, 2, kNoKey, kNoKey, kNoKey},
        {"#ff00ff", KeyFault::fields, 0, kNoKey, kNoKey, kNoKey},
        {"", KeyFault::fields, 0, kNoKey, kNoKey, kNoKey},
        {"\xEF\xBB\xBF"
         "ff00ff",
         KeyFault::fields, 0, kNoKey, kNoKey, kNoKey},
        {"-1 00 00", KeyFault::none, 3, 0xFFFFFFFF, 0, 0},
    };
    TempDir dir;
    for (const auto &c : cases) {
        write_text(dir.file("pal"), c.text);
        const tsr::KeyFile file = tsr::read_key_file(dir.file("pal").c_str());
        EXPECT_EQ(file.fault, c.fault) << c.text;
        EXPECT_EQ(file.scan.converted, c.converted) << c.text;
        // A partial scan must not leak into the key: "ff00" converts two fields, yet all three
        // colours are kNoKey.
        EXPECT_EQ(file.key.r, c.r) << c.text;
        EXPECT_EQ(file.key.g, c.g) << c.text;
        EXPECT_EQ(file.key.b, c.b) << c.text;
    }
}

TEST(KeyFile, NotesWhereEachFieldEndsAndCopiesTheStartForQuoting) {
    TempDir dir;
    write_text(dir.file("pal"), "  f 00ff00 rest");
    char start[8];
    const tsr::KeyFile file = tsr::read_key_file(dir.file("pal").c_str(), start, sizeof start);
    ASSERT_EQ(file.fault, KeyFault::none);
    // Ends are offsets from the start of the text, skipped blanks included: f is byte 2, 00 bytes
    // 4 and 5, ff bytes 6 and 7.
    EXPECT_EQ(file.scan.end[0], 3);
    EXPECT_EQ(file.scan.end[1], 6);
    EXPECT_EQ(file.scan.end[2], 8);
    // Eight bytes hold seven characters and the terminator.
    EXPECT_STREQ(start, "  f 00f");
}

TEST(KeyFile, GivesNoKeyForAMissingNameOrAnEntryThatIsNoRegularFile) {
    TempDir dir;
    EXPECT_EQ(tsr::read_key_file(dir.file("pal").c_str()).fault, KeyFault::missing);
    ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0700), 0);
    // Nothing opens the fifo for writing, so a reader that blocked on it would hang the test.
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0); // never waited on
    for (const char *name : {"folder", "fifo"}) {
        const tsr::KeyFile file = tsr::read_key_file(dir.file(name).c_str());
        EXPECT_EQ(file.fault, KeyFault::not_regular) << name;
        EXPECT_EQ(file.key.r, kNoKey) << name;
    }
}

TEST(KeyFile, TextOfAKeyReadsBackAsThatKey) {
    TempDir dir;
    for (const uint8_t v : {0x00, 0x0a, 0x7f, 0xff}) {
        char text[tsr::kKeyTextBytes];
        // Small values need their leading zero: 0x0a gives "0af510", while "af510" would read back
        // as af, 51 and 0.
        tsr::key_file_text(text, v, static_cast<uint8_t>(255 - v), 0x10);
        write_text(dir.file("pal"), text);
        const tsr::KeyFile file = tsr::read_key_file(dir.file("pal").c_str());
        EXPECT_EQ(file.key.r, v);
        EXPECT_EQ(file.key.g, 255u - v);
        EXPECT_EQ(file.key.b, 0x10u);
    }
    char text[tsr::kKeyTextBytes];
    tsr::key_file_text(text, 0xab, 0xcd, 0xef);
    EXPECT_STREQ(text, "abcdef\n");
}

} // namespace
