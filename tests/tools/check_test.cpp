// check finds each problem of an overlay folder, in a folder of its own per problem, with
// the line that names the file and the reason and the exit status of its severity; its
// verdicts on bitmaps and keys agree with what the library does with them; and --fix
// removes exactly the broken overlay files, the unfinished saves and the leftovers.
#include "folder/file_io.h"
#include "folder/overlay_folder.h"
#include "support/bmp_file.h"
#include "support/deep_folder.h"
#include "support/temp_dir.h"
#include "tools/folder_fixture.h"
#include "tools/tool_process.h"

#include "tessorin.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace {

namespace fs = std::filesystem;
using tessorin_test::BmpHeader;
using tessorin_test::folder_picture;
using tessorin_test::make_overlay_folder;
using tessorin_test::Picture;
using tessorin_test::read_file;
using tessorin_test::Rgb;
using tessorin_test::run_tool;
using tessorin_test::set_modified;
using tessorin_test::TempDir;
using tessorin_test::write_bmp;
using tessorin_test::write_file;
using tessorin_test::write_text;
using testing::HasSubstr;
using testing::Not;

using Prepare = std::function<void(const std::string &folder)>;

// The closure copies the header and the picture, since it runs later, when CaseFolder prepares the
// folder, and the caller's objects may be gone by then.
Prepare bitmap_with(BmpHeader header, Picture picture = folder_picture()) {
    return [=](const std::string &folder) { write_bmp(folder + "/bmp", picture, header); };
}

// The bitmap's bytes cut to `length`, with `header` fields.
Prepare bitmap_cut(std::size_t length, BmpHeader header = {}) {
    // A length beyond the file's own would add zero bytes instead of cutting. The fixture's 12 x 8
    // bitmap has 54 + 12 * 8 * 3 = 342 bytes, so 341 takes one byte off its pixel block.
    return [=](const std::string &folder) {
        auto bytes = tessorin_test::bmp_bytes(folder_picture(), header);
        bytes.resize(length);
        write_file(folder + "/bmp", bytes);
    };
}

Prepare bitmap_file(const std::vector<uint8_t> &bytes) {
    return [=](const std::string &folder) { write_file(folder + "/bmp", bytes); };
}

std::vector<uint8_t> cut_short(std::vector<uint8_t> bytes) {
    // The vector is a copy, so the caller's bytes stay whole. It must not be empty, since pop_back
    // on an empty vector is undefined.
    bytes.pop_back();
    return bytes;
}

// Puts an empty directory in place of a file of the folder.
Prepare directory_for(const std::string &name) {
    // The file has to go first, because create_directory does not replace one. remove does nothing
    // if the name is not there, as with 16x16_12x8, which a case below uses without having asked
    // the fixture for it.
    return [=](const std::string &folder) {
        fs::remove(folder + "/" + name);
        fs::create_directory(folder + "/" + name);
    };
}

Prepare key_text(const std::string &text) {
    return [=](const std::string &folder) { write_text(folder + "/pal", text); };
}

// Changes the bytes of a file of the folder.
Prepare edit(const std::string &name, std::function<void(std::vector<uint8_t> &)> change) {
    return [=](const std::string &folder) {
        auto bytes = read_file(folder + "/" + name);
        change(bytes);
        write_file(folder + "/" + name, bytes);
    };
}

// A fixture folder with the overlay files for `targets`, and one problem that `prepare`
// makes.
struct CaseFolder {
    // The fixture comes first and the problem second, so prepare finds a complete folder and can
    // remove or overwrite what is in it.
    CaseFolder(const std::vector<std::string> &targets, const Prepare &prepare)
        : path(dir.file("overlay")) {
        make_overlay_folder(path, targets);
        prepare(path);
    }

    // dir must stay declared before path: members are built in the order of declaration, and path
    // is made from dir.
    const TempDir dir;
    const std::string path;
};

// What check prints for a folder and how it ends: a line of the expected severity
// naming the file and the reason, and the exit status of that severity.
tessorin_test::ToolRun expect_finding(const std::string &folder, std::string line,
                                      const std::string &max = "12x8") {
    // Each @ becomes the folder's path. The search goes on one character after the start of the
    // inserted text, so the path must hold no further @.
    for (auto at = line.find('@'); at != std::string::npos; at = line.find('@', at + 1)) {
        line.replace(at, 1, folder);
    }
    // The severity word at the start of the line fixes the status: 4 for an error, 3 for a
    // warning, 0 for a note or an ok. One status covers the whole run, so the folder must hold
    // nothing worse than the finding under test.
    const int status = line.starts_with("error") ? 4 : line.starts_with("warning") ? 3 : 0;
    const auto run = run_tool({"check", folder, "--max", max});
    // A part of the output is enough, so a line may be given by its beginning alone. One that ends
    // in a line feed also pins the end: nothing may follow the reason.
    EXPECT_THAT(run.out, HasSubstr(line)) << run;
    EXPECT_EQ(run.status, status) << run;
    return run;
}

struct BitmapCase {
    const char *name;
    Prepare prepare;
    const char *line; // "@" stands for the folder
};

// Files with several faults pin which one is named: the signature before a short info header,
// planes before bits per pixel, then compression, then width, and bits per pixel or a top-down
// height before a short pixel block. Each verdict is then compared with what bitmap_load itself
// does with the file.
TEST(ToolCheck, NamesTheFirstReasonTheLibraryRefusesTheBitmapFor) {
    auto header = [](const std::function<void(BmpHeader &)> &change) {
        BmpHeader h;
        change(h);
        return h;
    };
    const BmpHeader wrong_signature = header([](BmpHeader &h) { h.signature[1] = 'N'; });
    const BmpHeader bits = header([](BmpHeader &h) { h.bits_per_pixel = 32; });
    // The pixel offsets are sums of the parts before the block: 14 + 40 = 54 for the plain
    // headers, 14 + 124 = 138 with the longer info header, 14 + 40 + 8 = 62 with 8 bytes of colour
    // table. The long file cut by one byte has 138 + 288 - 1 = 425 bytes: a block of 288 no longer
    // fits from byte 138 but does from byte 54, so it is accepted with a warning.
    const BitmapCase cases[] = {
        {"missing", [](const std::string &f) { fs::remove(f + "/bmp"); },
         "error    @/bmp: missing (requests for new overlays give -5)"},
        {"a directory", directory_for("bmp"), "error    @/bmp: not a regular file (a directory)"},
        {"short file header", bitmap_cut(10),
         "error    @/bmp: shorter than the 14-byte file header"},
        {"signature", bitmap_with(wrong_signature), "error    @/bmp: the signature is not \"BM\""},
        {"signature before a short info header", bitmap_cut(30, wrong_signature),
         "error    @/bmp: the signature is not \"BM\""},
        {"reserved 1", bitmap_with(header([](BmpHeader &h) { h.reserved1 = 1; })),
         "error    @/bmp: the first reserved field (byte 6) is 1"},
        {"reserved 2", bitmap_with(header([](BmpHeader &h) { h.reserved2 = 1; })),
         "error    @/bmp: the second reserved field (byte 8) is 1"},
        {"short info header", bitmap_cut(30),
         "error    @/bmp: ends within the 40-byte info header"},
        {"planes", bitmap_with(header([](BmpHeader &h) { h.planes = 2; })),
         "error    @/bmp: 2 planes, not 1"},
        {"bits per pixel", bitmap_with(bits), "error    @/bmp: 32 bits per pixel"},
        {"bits per pixel before a short block", bitmap_cut(100, bits),
         "error    @/bmp: 32 bits per pixel"},
        {"planes, then bits per pixel, compression and width",
         bitmap_with(header([](BmpHeader &h) {
                         // Planes, bits per pixel, compression and the width of 5 are all wrong
                         // here, and the planes must be the fault that is named. The next two
                         // cases put one more field right each time, which brings the following
                         // check to the front.
                         h.planes = 0;
                         h.bits_per_pixel = 8;
                         h.compression = 1;
                     }),
                     tessorin_test::varied_picture(5, 8)),
         "error    @/bmp: 0 planes, not 1"},
        {"bits per pixel, then compression and width",
         bitmap_with(header([](BmpHeader &h) {
                         h.bits_per_pixel = 8;
                         h.compression = 1;
                     }),
                     tessorin_test::varied_picture(5, 8)),
         "error    @/bmp: 8 bits per pixel"},
        {"compression, then width",
         bitmap_with(header([](BmpHeader &h) { h.compression = 1; }),
                     tessorin_test::varied_picture(5, 8)),
         "error    @/bmp: compression 1"},
        {"compression", bitmap_with(header([](BmpHeader &h) { h.compression = 3; })),
         "error    @/bmp: compression 3"},
        {"width", bitmap_with({}, tessorin_test::varied_picture(6, 8)),
         "error    @/bmp: width 6 is not a multiple of 4"},
        {"top-down", bitmap_with(header([](BmpHeader &h) { h.height = -8; })),
         "error    @/bmp: a top-down file (height -8); the library reads only rows stored "
         "bottom-up"},
        {"top-down, before a short block",
         bitmap_cut(100, header([](BmpHeader &h) { h.height = -8; })),
         "error    @/bmp: a top-down file (height -8)"},
        {"too large for the device", bitmap_with(header([](BmpHeader &h) {
             // 65536 x 65536 is 2^32, which wraps to 0 in 32 bits, and three bytes a pixel make
             // 12,884,901,888. The case expects this size to be refused for itself and not as a
             // short block.
             h.width = 65536;
             h.height = 65536;
         })),
         "error    @/bmp: a pixel block of 65536 x 65536 x 3 bytes, too large for the device's "
         "32-bit build"},
        {"no pixels", bitmap_with(header([](BmpHeader &h) { h.width = 0; })),
         "error    @/bmp: width 0 x height 8: no pixels"},
        {"short block", bitmap_cut(54 + 12 * 8 * 3 - 1),
         "error    @/bmp: the pixel block is short: 287 of 288 bytes"},
        {"accepted, bytes after the block ignored",
         [](const std::string &f) {
             auto bytes = tessorin_test::bmp_bytes(folder_picture());
             bytes.push_back(0);
             write_file(f + "/bmp", bytes);
         },
         "ok       @/bmp: accepted, 12 x 8 pixels"},
        {"V5 info header", bitmap_file(tessorin_test::laid_out_bmp_bytes(folder_picture(), 124, 0)),
         "ok       @/bmp: accepted, 12 x 8 pixels; a 124-byte info header; pixels from byte 138, "
         "as its pixel offset says\n"},
        {"colour table", bitmap_file(tessorin_test::laid_out_bmp_bytes(folder_picture(), 40, 8)),
         "ok       @/bmp: accepted, 12 x 8 pixels; pixels from byte 62, as its pixel offset "
         "says\n"},
        {"offset within the headers", bitmap_with(header([](BmpHeader &h) { h.data_offset = 0; })),
         "note     @/bmp: accepted, 12 x 8 pixels; pixels from byte 54: the pixel offset 0 lies "
         "within the headers\n"},
        {"V5 cut short",
         bitmap_file(cut_short(tessorin_test::laid_out_bmp_bytes(folder_picture(), 124, 0))),
         "warning  @/bmp: accepted, 12 x 8 pixels; a 124-byte info header; pixels from byte 54, "
         "not from the pixel offset 138: the file ends before a block of 288 bytes from there "
         "(cut short?)\n"},
        {"smaller than the maximum", bitmap_with({}, tessorin_test::varied_picture(8, 8)),
         "note     @/bmp: 8 x 8 pixels, smaller than the maximum resolution 12 x 8"},
        {"larger than the maximum", bitmap_with({}, tessorin_test::varied_picture(16, 4)),
         "warning  @/bmp: 16 x 4 pixels, larger than the maximum resolution 12 x 8: overlays "
         "come out larger"},
    };
    for (const BitmapCase &c : cases) {
        SCOPED_TRACE(c.name);
        const CaseFolder folder({}, c.prepare);
        expect_finding(folder.path, c.line);
        bitmap *b = nullptr;
        const bool loads = bitmap_load((folder.path + "/bmp").c_str(), &b) == 0;
        // The verdict is held against the library's own: ok, note and warning all mean that
        // bitmap_load takes the file, and an error that it does not. A wrong expected line would
        // thus fail even if check printed it.
        EXPECT_EQ(loads, !std::string_view(c.line).starts_with("error")) << "as the library";
        bitmap_free(b);
    }
}

// A bitmap refused for what it holds, or missing, is mended by an import, and the finding
// says so; one that is not a file or cannot be read is not.
TEST(ToolCheck, SaysHowToRepairABitmapThatTheLibraryRefuses) {
    BmpHeader bits;
    bits.bits_per_pixel = 32;
    // Each line ends in a line feed, so the advice must be exactly this. For the directory it
    // proves that no advice follows the result -5.
    const BitmapCase cases[] = {
        {"32 bits per pixel", bitmap_with(bits),
         "error    @/bmp: 32 bits per pixel; the library reads only 24 (requests for new overlays "
         "give -5); to repair it, convert the picture to PNG and import it: tessorin-tool import "
         "PICTURE.png @\n"},
        {"missing", [](const std::string &f) { fs::remove(f + "/bmp"); },
         "error    @/bmp: missing (requests for new overlays give -5); tessorin-tool import "
         "PICTURE.png @ writes one\n"},
        {"a directory", directory_for("bmp"),
         "error    @/bmp: not a regular file (a directory) (requests for new overlays give -5)\n"},
    };
    for (const BitmapCase &c : cases) {
        SCOPED_TRACE(c.name);
        const CaseFolder folder({}, c.prepare);
        expect_finding(folder.path, c.line);
    }
}

// A side above the maximum only by the rounding up to a multiple of 4 is what import makes
// of a picture drawn at a maximum width the library cannot read: a note. Anything more
// gives overlays larger than their targets: a warning.
TEST(ToolCheck, ABitmapLargerThanTheMaximumOnlyByRoundingIsANote) {
    struct Case {
        const char *max;
        const char *line; // about the 12 x 8 bitmap
    };
    // The lines of the cases leave these tails out, and the loop adds the one that goes with the
    // severity.
    const char *const rounding = " only by the rounding up to a multiple of 4";
    const char *const larger = ": overlays come out larger than their targets";
    // Rounding up to a multiple of 4 takes 10 and 9 to 12, and 7 and 5 to 8, so the 12 x 8 bitmap
    // is just what these maxima need. 8 and 4 are multiples already, so a side above them is
    // really larger; in 10x4 the height alone is enough for the warning.
    const Case cases[] = {
        {"10x8", "note     @/bmp: 12 x 8 pixels, larger than the maximum resolution 10 x 8"},
        {"9x8", "note     @/bmp: 12 x 8 pixels, larger than the maximum resolution 9 x 8"},
        {"12x7", "note     @/bmp: 12 x 8 pixels, larger than the maximum resolution 12 x 7"},
        {"9x5", "note     @/bmp: 12 x 8 pixels, larger than the maximum resolution 9 x 5"},
        {"8x8", "warning  @/bmp: 12 x 8 pixels, larger than the maximum resolution 8 x 8"},
        {"12x4", "warning  @/bmp: 12 x 8 pixels, larger than the maximum resolution 12 x 4"},
        {"10x4", "warning  @/bmp: 12 x 8 pixels, larger than the maximum resolution 10 x 4"},
    };
    // One folder serves all the cases, since they differ in --max alone and check runs without
    // --fix, so that it must leave the folder as it is.
    const CaseFolder folder({}, [](const std::string &) {});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.max);
        const bool note = std::string_view(c.line).starts_with("note");
        expect_finding(folder.path, c.line + std::string(note ? rounding : larger), c.max);
    }
}

// A folder that cannot be checked is bad input, as for every command.
TEST(ToolCheck, RefusesAFolderThatIsMissingOrNotADirectory) {
    const TempDir dir;
    write_text(dir.file("file"), "");
    // A link to itself is there, but its status cannot be queried.
    std::filesystem::create_symlink("loop", dir.file("loop"));
    // Nothing creates none. loop points at itself, so following it ends in ELOOP, whose system
    // text stands in the expected line.
    const std::pair<const char *, const char *> cases[] = {
        {"none", "missing: requests give -1"},
        {"file", "not a directory"},
        {"loop", "cannot be opened (Too many levels of symbolic links): requests give -1"},
    };
    for (const auto &[name, said] : cases) {
        const auto run = run_tool({"check", dir.file(name)});
        EXPECT_EQ(run.status, 1) << run;
        EXPECT_EQ(run.out, "") << run;
        EXPECT_THAT(run.err, HasSubstr(dir.file(name) + ": " + said)) << run;
    }
}

struct KeyCase {
    const char *name;
    Prepare prepare;
    const char *line;
    const char *key; // the colour the library makes transparent, or nullptr
};

// How many pixels of the overlay that the library builds for the folder are transparent.
int transparent_pixels(const std::string &folder) {
    // The target equals the maximum and the bitmap is 12 x 8 too, so the overlay has one pixel for
    // each of the bitmap's, and its count of transparent pixels can be compared with count_of.
    const auto rendered = run_tool({"render", folder, "--target", "12x8", "--max", "12x8"});
    EXPECT_EQ(rendered.status, 0) << rendered;
    const auto info = run_tool({"info", folder + "/12x8_12x8"});
    const auto at = info.out.find("transparent  ");
    // The label and its two spaces are 13 characters; stoi then reads digits up to the first
    // character that is not one. Without the label the result is -1, which no count of pixels
    // equals, so the test fails instead of taking it for none.
    return at == std::string::npos ? -1 : std::stoi(info.out.substr(at + 13));
}

int count_of(const char *hex) {
    const Picture picture = folder_picture();
    // The text is read as one number and split into bytes: ff000f gives 0xff, 0x00 and 0x0f. Each
    // cast keeps the low 8 bits, which drops the colours above.
    const unsigned value = std::stoul(hex, nullptr, 16);
    const Rgb colour{static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
                     static_cast<uint8_t>(value)};
    return static_cast<int>(std::count(picture.pixels.begin(), picture.pixels.end(), colour));
}

TEST(ToolCheck, ReadsTheKeyAsTheLibraryDoesAndSaysWhyThereIsNone) {
    // Fields have at most two digits: ff00f gives ff, 00 and f, so the key is ff000f. The field -1
    // wraps to 4294967295, which is 2^32 - 1. The UTF-8 mark stands in a literal of its own,
    // because a hexadecimal escape would take the digits after it as part of itself. The UTF-16
    // text needs its length of 8 given, two bytes for the mark and two for each of three
    // characters, since it holds zero bytes.
    const KeyCase cases[] = {
        {"missing", [](const std::string &f) { fs::remove(f + "/pal"); },
         "note     @/pal: missing: no key", nullptr},
        {"grey", key_text("808080\n"), "ok       @/pal: key 808080", "808080"},
        {"spaced fields", key_text("  80 80\t80"), "ok       @/pal: key 808080", "808080"},
        {"strong chroma", key_text("FF00FF"), "warning  @/pal: key ff00ff: its strong chroma",
         "ff00ff"},
        {"hash sign", key_text("#ff00ff\n"),
         "warning  @/pal: starts with \"#ff00ff\", not with a hexadecimal field: no key", nullptr},
        {"no hexadecimal", key_text("xyz"), "warning  @/pal: starts with \"xyz\"", nullptr},
        {"two fields", key_text("ff00"), "warning  @/pal: only 2 of the three fields", nullptr},
        {"empty", key_text(""), "warning  @/pal: empty: no key", nullptr},
        {"blank", key_text(" \n"), "warning  @/pal: empty: no key", nullptr},
        {"a digit short", key_text("ff00f"),
         "warning  @/pal: gives the key ff000f, read from the fields \"ff\", \"00\", \"f\"",
         "ff000f"},
        {"a sign", key_text("-1ff00"),
         "warning  @/pal: the field \"-1\" reads as 4294967295, which no pixel matches", nullptr},
        {"a directory", directory_for("pal"),
         "warning  @/pal: not a regular file (a directory): no key", nullptr},
        {"two digits more", key_text("ff00ff00\n"),
         "warning  @/pal: gives the key ff00ff from the first six of the 8 hexadecimal digits "
         "\"ff00ff00\"; the library ignores the 2 after them",
         "ff00ff"},
        {"a digit more", key_text("  ff00f0f"),
         "warning  @/pal: gives the key ff00f0 from the first six of the 7 hexadecimal digits "
         "\"ff00f0f\"; the library ignores the 1 after them",
         "ff00f0"},
        {"a key that no pixel has", key_text("010203 ff"), "ok       @/pal: key 010203", "010203"},
        {"a UTF-8 byte-order mark",
         key_text("\xEF\xBB\xBF"
                  "808080\n"),
         "warning  @/pal: starts with a UTF-8 byte-order mark (EF BB BF), which the library does "
         "not skip: no key",
         nullptr},
        {"a UTF-16 byte-order mark",
         key_text(std::string("\xFF\xFE"
                              "8\0"
                              "0\0"
                              "8\0",
                              8)),
         "warning  @/pal: starts with a UTF-16 byte-order mark (FF FE)", nullptr},
    };
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.name);
        const CaseFolder folder({}, c.prepare);
        // check has to run before transparent_pixels, which makes render write an overlay file
        // into the folder that check would then report on too.
        const auto run = expect_finding(folder.path, c.line);
        // No key and a key that no pixel has both give 0 here; the branches below tell them apart
        // by c.key.
        const int keyed = c.key ? count_of(c.key) : 0;
        EXPECT_EQ(transparent_pixels(folder.path), keyed) << "what the library keys";
        // check counts the bitmap's pixels in the key colour, the only trace left of how
        // much of the picture is transparent.
        const std::string bmp = folder.path + "/bmp: ";
        if (!c.key) {
            EXPECT_THAT(run.out, Not(HasSubstr(bmp + "no pixel"))) << run;
            EXPECT_THAT(run.out, Not(HasSubstr("the key colour"))) << run;
        } else if (keyed == 0) {
            EXPECT_THAT(run.out, HasSubstr("note     " + bmp + "no pixel has the key colour " +
                                           c.key + ": overlays are transparent only outside"))
                << run;
        } else {
            const bool one = keyed == 1;
            EXPECT_THAT(run.out,
                        HasSubstr("ok       " + bmp + std::to_string(keyed) + " of 96 pixels " +
                                  (one ? "has" : "have") + " the key colour " + c.key +
                                  (one ? " and is" : " and are") + " transparent in every overlay"))
                << run;
        }
    }
}

struct OverlayCase {
    const char *name;
    Prepare prepare;
    const char *line;
};

const char *const kOverlay = "12x8_12x8"; // one of the fixture's overlay files

// The expected lines count on the size of the fixture's overlay: 78 bytes of header and 2 x 12 x 8
// = 192 of pixels make 270, so one byte less gives the 269 of the length case. 9x5 rounds up to 12
// x 8, which is why its file has that size as well.
TEST(ToolCheck, FindsTheOverlayFilesThatRequestsWouldServeAlthoughTheyAreWrong) {
    // Applies a change to the folder and then moves the time of one file past that of the
    // overlays. The time must be set last, because writing the file would renew it.
    auto newer = [](const std::string &file, Prepare change) {
        return [=](const std::string &f) {
            change(f);
            set_modified(f + "/" + file, 10);
        };
    };
    // The library builds nothing from such a bitmap, so there are no pixels to compare with, and
    // the overlay's age alone makes the error.
    BmpHeader bits;
    bits.bits_per_pixel = 32;
    const OverlayCase cases[] = {
        {"as built", [](const std::string &) {},
         "ok       @/12x8_12x8: 12 x 8 pixels, as the library builds it now"},
        {"rounded up", [](const std::string &) {},
         "ok       @/9x5_12x8: 12 x 8 pixels, as the library builds it now"},
        {"a size that no scale gives",
         [](const std::string &f) { write_file(f + "/0x0_12x8", read_file(f + "/12x8_12x8")); },
         "ok       @/0x0_12x8: 12 x 8 pixels; not compared: the library builds nothing for this "
         "name from the bitmap"},
        {"empty", edit(kOverlay, [](auto &b) { b.clear(); }),
         "error    @/12x8_12x8: empty (0 bytes); requests serve it as it is"},
        {"shorter than a header", edit(kOverlay, [](auto &b) { b.resize(40); }),
         "error    @/12x8_12x8: 40 bytes, shorter than the 78-byte header"},
        {"magic", edit(kOverlay, [](auto &b) { b[3] = '1'; }),
         "error    @/12x8_12x8: not an overlay file (the magic is not \"og20\")"},
        {"header byte", edit(kOverlay, [](auto &b) { b[77] = 1; }),
         "error    @/12x8_12x8: header byte 77 is 0x01"},
        {"length", edit(kOverlay, [](auto &b) { b.pop_back(); }),
         "error    @/12x8_12x8: length 269 bytes, where the header's 12 x 8 pixels need 270"},
        {"size in the header",
         edit(kOverlay,
              [](auto &b) {
                  // Bytes 6 and 8 are the low bytes of width and height; the high ones are already
                  // 0. Cutting the file to 78 + 64 = 142 bytes keeps length and header in
                  // agreement, so the size against the name is the fault left to find.
                  b[6] = 8; // 8 x 4 pixels, with the length that goes with them
                  b[8] = 4;
                  b.resize(tsr::kOverlayHeaderBytes + 2 * 8 * 4);
              }),
         "error    @/12x8_12x8: its header says 8 x 4 pixels, but the library builds 12 x 8 for "
         "this name"},
        {"pixels", edit(kOverlay, [](auto &b) { b[100] ^= 1; }),
         "error    @/12x8_12x8: its pixels differ from the overlay the library builds now"},
        {"a directory", directory_for("16x16_12x8"),
         "error    @/16x16_12x8: not a regular file (a directory); requests serve it as it is"},
        {"older than a new bitmap",
         newer("bmp", bitmap_with({}, tessorin_test::varied_picture(12, 8))),
         "error    @/12x8_12x8: older than @/bmp, and its pixels differ"},
        {"older than a new key", newer("pal", key_text("ff00ff")),
         "error    @/12x8_12x8: older than @/pal, and its pixels differ"},
        {"older than a refused bitmap", newer("bmp", bitmap_with(bits)),
         "error    @/12x8_12x8: older than @/bmp: built from an earlier version"},
        {"older, but the same", newer("bmp", [](const std::string &) {}),
         "note     @/12x8_12x8: 12 x 8 pixels, older than @/bmp but as the library builds it now"},
        {"leftover", [](const std::string &f) { write_text(f + "/.12x8_12x8.7.tmp", "og20"); },
         "warning  @/.12x8_12x8.7.tmp: left by a save that did not finish; nothing reads it"},
        {"leftover of an earlier version",
         [](const std::string &f) { write_text(f + "/.12x8_12x8.a1b2c3d4.tmp", "og20"); },
         "warning  @/.12x8_12x8.a1b2c3d4.tmp: left by a save of a version before 1.1.0 that did "
         "not finish; nothing reads it, and the library does not remove it"},
        {"leftover of a save",
         [](const std::string &f) { write_text(f + "/.12x8_12x8.0123456789ab.tmp", "og20"); },
         "warning  @/.12x8_12x8.0123456789ab.tmp: left by a save that did not finish"},
        {"unfinished save in place", edit(kOverlay, [](auto &b) { b[3] = '-'; }),
         "warning  @/12x8_12x8: a save in place that did not finish: requests build it again"},
        {"unfinished save in place, cut short",
         edit(kOverlay,
              [](auto &b) {
                  b[3] = '-';
                  // Even at 40 bytes the file must be taken for an unfinished save, by its mark
                  // og2-, and not give the error that 40 bytes with a whole magic give.
                  b.resize(40);
              }),
         "warning  @/12x8_12x8: a save in place that did not finish: requests build it again"},
        {"unfinished save behind a link",
         [](const std::string &f) {
             edit(kOverlay, [](auto &b) { b[3] = '-'; })(f);
             // The link's target is a bare name, so it resolves within the folder. The same
             // content earns a warning under its own name and an error through the link, so the
             // run ends with status 4.
             fs::create_symlink(kOverlay, f + "/16x16_12x8");
         },
         "error    @/16x16_12x8: a save in place that did not finish (it begins with \"og2-\", "
         "not \"og20\"); requests serve it as it is"},
    };
    for (const OverlayCase &c : cases) {
        SCOPED_TRACE(c.name);
        const CaseFolder folder({"12x8", "9x5"}, c.prepare);
        expect_finding(folder.path, c.line);
    }
}

// Where a folder's path leaves no room for a name in the library's 4096-byte buffers, check
// says the result that requests give, which render gets from the library: -2 once "pal"
// does not fit (nor "bmp", as long), -4 where only the overlay file's name does not. Requests
// then never read the bitmap, which is refused here, so it is not said to give -5.
TEST(ToolCheck, SaysWhatRequestsGiveWhereNamesDoNotFit) {
    BmpHeader bits;
    bits.bits_per_pixel = 32;
    // A name fits if the folder's path, a slash, the name and the closing zero byte take at most
    // 4096 bytes. For 12x8_12x8 that is 4085 + 1 + 9 + 1 = 4096, and 4086 is one too long: -4. For
    // pal it is 4091 + 1 + 3 + 1 = 4096, and 4092 is one too long: -2.
    const struct {
        std::size_t length; // of the folder's path
        int result;
    } cases[] = {{4085, 0}, {4086, -4}, {4091, -4}, {4092, -2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.length);
        const TempDir dir;
        const std::string folder = tessorin_test::make_deep_folder(dir.path(), c.length);
        // The folder's own path still fits in PATH_MAX, 4096 on Linux, but with a file name added
        // it may not, so the files are made through the descriptor. O_CLOEXEC keeps it out of the
        // tools started below.
        const tsr::Descriptor fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_GE(fd, 0);
        const std::string inside = "/proc/self/fd/" + std::to_string(static_cast<int>(fd)) + "/";
        write_bmp(inside + "bmp", folder_picture(), bits);
        // Four bytes are enough, since requests serve an overlay file that is there without
        // checking its pixels. That is why 4085 gives 0 although the bitmap is refused: nothing
        // has to be built.
        write_text(inside + kOverlay, "og20");

        const auto check = run_tool({"check", folder});
        const auto render = run_tool({"render", folder, "--target", "12x8", "--max", "12x8"});
        EXPECT_THAT(render.out, HasSubstr("result   " + std::to_string(c.result))) << render;
        if (c.result == 0) {
            EXPECT_THAT(check.out, Not(HasSubstr("too long"))) << check;
            continue;
        }
        EXPECT_THAT(check.out, HasSubstr(std::string("is too long for the library's 4096-byte "
                                                     "names: requests give ") +
                                         std::to_string(c.result) + " (" +
                                         tsr::result_meaning(c.result) + ")"))
            << check;
        // The comparison works both ways: with -2 the words "give -5" must be missing, and with -4
        // they must be there.
        EXPECT_EQ(c.result == -2, check.out.find("give -5") == std::string::npos) << check;
    }
}

TEST(ToolCheck, FixRemovesExactlyTheBrokenOverlayFilesAndTheLeftovers) {
    const TempDir dir;
    const std::string folder = dir.file("overlay");
    make_overlay_folder(folder, {"12x8", "6x4", "4x4"});
    set_modified(folder + "/bmp", 10); // every overlay is older now, but still right
    // Byte 90 lies past the 78-byte header, so the header stays right and the pixels differ. The
    // xor changes the byte whatever it was.
    edit("6x4_12x8", [](auto &b) { b[90] ^= 1; })(folder);
    edit("4x4_12x8", [](auto &b) { b.clear(); })(folder);
    // A directory under an overlay's name is an error too, and --fix has to remove it, as it is
    // not in the list below.
    fs::create_directory(folder + "/16x16_12x8");
    // The list is compared as a whole with the folder's entries, so it must stay in their order,
    // by byte value: a dot before digits, digits before letters.
    const std::vector<std::string> kept = {
        "..0.tmp",             // the temporary name of no name
        ".12x8_12x8.00.tmp",   // two digits for a slot
        ".12x8_12x8.8.tmp",    // beyond the slots a save takes
        ".12x8_12x8.a1b2c3d4", // no suffix
        ".12x8_12x8.abc.tmp",  // too few letters for the letter form
        ".bmp.0.tmp",          // not an overlay's temporary file
        ".bmp.a1b2c3d4.tmp",
        "012x8_12x8",      // not a name the library gives
        "12x8_12x8",       // older than bmp, but what the library builds
        "12x8_12x8.0.tmp", // no leading dot
        "12x8_12x8.bak",   // not an overlay name
        "bmp",
        "pal"};
    for (const std::string &name : kept) {
        // bmp, pal and 12x8_12x8 come from the fixture and must keep their content; og20 in bmp
        // would make a bitmap that is refused.
        if (!fs::exists(folder + "/" + name)) {
            write_text(folder + "/" + name, "og20");
        }
    }
    // One name for each form of leftover: the lowest and the highest slot, eight characters and
    // twelve. 7 here and 8 in the list above mark the edge of the slots.
    for (const char *leftover : {".6x4_12x8.0.tmp", ".6x4_12x8.7.tmp", ".6x4_12x8.0z9y8x7w.tmp",
                                 ".6x4_12x8.0123456789ab.tmp"}) {
        write_text(folder + "/" + leftover, "og20");
    }
    write_text(folder + "/8x4_12x8", "og2-"); // an unfinished save in place

    const auto fixed = run_tool({"check", folder, "--fix"});
    EXPECT_EQ(fixed.status, 0) << fixed;
    EXPECT_THAT(fixed.out, HasSubstr("left: 0 errors, 0 warnings")) << fixed;
    // Equality checks both directions: a broken file left behind fails it as much as a kept one
    // removed.
    EXPECT_EQ(tessorin_test::entries_of(folder), kept);
    // A second run without --fix reads the folder afresh, so it shows that the repair is on the
    // disk and not just in the first run's report. The older 12x8_12x8 is worth no more than a
    // note, so the status is 0.
    const auto again = run_tool({"check", folder});
    EXPECT_EQ(again.status, 0) << again;
}

} // namespace
