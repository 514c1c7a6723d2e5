// import: turns a PNG into an overlay folder, the bitmap "bmp" of the one kind the library
// accepts and, with a key, the colour-key file "pal", so that no author has to craft
// such a bitmap by hand.
#include "tessorin_tool/commands/command.h"
#include "tessorin_tool/folder/entry_names.h"
#include "tessorin_tool/folder/opened_folder.h"
#include "tessorin_tool/picture/alpha_rule.h"
#include "tessorin_tool/picture/bmp_writer.h"
#include "tessorin_tool/picture/colour_key.h"
#include "tessorin_tool/picture/keyed_picture.h"
#include "tessorin_tool/picture/png_io.h"
#include "tessorin_tool/text/messages.h"
#include "tessorin_tool/text/terminal_text.h"
#include "tessorin_tool/text/tool_error.h"

#include <cerrno>
#include <cstring>

#include <filesystem>
#include <iostream>
#include <optional>

namespace tessorin_tool {

namespace {

namespace fs = std::filesystem;

// Creates DIR with its parents if needed. run_import calls it only after every check on the
// options and the picture has passed, so a refused import leaves no new folder behind.
void make_folder(const std::string &directory) {
    // With an error_code, create_directories reports failure through it instead of throwing, and
    // returns true only if it made a folder. An existing DIR therefore gives false without an
    // error, and no "created" line is printed.
    std::error_code error;
    const bool created = fs::create_directories(directory, error);
    // The second test catches a path that exists but is something else, such as a plain file,
    // whether or not create_directories set the error. The message then depends on which of the
    // two tests failed.
    if (error || !fs::is_directory(directory)) {
        throw file_error(directory, error ? "cannot create the folder: " + error.message()
                                          : std::string("not a folder"));
    }
    if (created) {
        progress() << "created folder " << terminal_safe(directory) << "\n";
    }
}

// Overlay files already in the folder were built from the old bitmap and would keep
// answering requests; they are removed so that the next render builds from the new one.
// Whatever else stands under an overlay name (a link, a FIFO) goes too, as an entry of the
// folder: a link is removed, never what it leads to; a folder only when empty. One that
// cannot go is warned about, and the others still go.
uint64_t remove_cached_overlays(const Folder &folder) {
    uint64_t removed = 0;
    for (const std::string &name : folder.names()) {
        // Only names that parse_overlay_name accepts are candidates for removal; every other entry
        // of the folder is left alone.
        if (!parse_overlay_name(name)) {
            continue;
        }
        const FileStatus status = folder.status(name);
        // An entry can vanish between the listing and this look at it. It is then neither counted
        // nor warned about, since there is nothing left to remove.
        if (status.kind == FileStatus::missing) {
            continue;
        }
        trace("removing", folder.shown(name));
        // The status just taken is what is handed to remove, not the bare name. Only a successful
        // removal is counted, so the total that run_import prints leaves out entries that were
        // merely warned about.
        if (folder.remove(status)) {
            ++removed;
        } else {
            warn("could not remove " + folder.shown(name) + ": " + std::strerror(errno));
        }
    }
    return removed;
}

// Writes the bitmap first and the key file second, so an exception from the first save leaves the
// key file unwritten. The size printed is that of the keyed picture, padding included, and may be
// wider than the PNG.
void write_keyed(const Folder &folder, const ResolvedPicture &resolved, Rgb key) {
    const KeyedPicture keyed = keyed_picture(resolved.picture, key);
    trace("writing", folder.shown(tsr::kBitmapName));
    folder.save(tsr::kBitmapName, bmp_bytes(keyed.picture));
    const std::string text = key_text(key);
    trace("writing", folder.shown(tsr::kKeyName));
    // The iterator range passes exactly the characters of the text, without a terminating null.
    folder.save(tsr::kKeyName, {text.begin(), text.end()});
    // This is the count resolve_alpha made: pixels transparent by their alpha. Padding is reported
    // apart, and so are opaque pixels that happen to have the key colour, which
    // check_key_in_picture has already mentioned in its note.
    const uint64_t transparent = resolved.counts.transparent;
    progress() << "wrote " << terminal_safe(folder.shown(tsr::kBitmapName)) << " ("
               << keyed.picture.width() << " x " << keyed.picture.height() << ", 24-bit; "
               << counted(keyed.padding_columns, "column") << " of key padding"
               << (keyed.padding_columns == 0
                       ? ""
                       : ", " + counted(keyed.padding_pixels, "transparent pixel"))
               << ")\n"
               << "wrote " << terminal_safe(folder.shown(tsr::kKeyName)) << " (key "
               << hex_colour(key) << "; " << counted(transparent, "transparent pixel")
               << (transparent == 1 ? " takes" : " take") << " the key colour)\n";
}

// The library reads only bitmaps whose width is a multiple of 4; without a key there is
// no colour that could pad the picture invisibly.
void check_width(const std::string &png_path, const RgbaImage &source) {
    // A width of 12 passes, while 10 leaves a remainder of 2 and is refused. key_for calls this
    // only on its way to returning no key, which is before the folder is created or touched.
    if (source.width() % 4 != 0) {
        throw file_error(png_path, "width " + std::to_string(source.width()) +
                                       " is not a multiple of 4; give --key RRGGBB or --key "
                                       "auto to pad it with a key colour");
    }
}

// Relies on key_for having checked the width, because nothing is padded here. The new bitmap is
// saved before the old key file is removed, and a key file that cannot be removed gives a warning
// rather than an exception.
void write_unkeyed(const Folder &folder, const RgbaImage &source) {
    trace("writing", folder.shown(tsr::kBitmapName));
    folder.save(tsr::kBitmapName, bmp_bytes(source));
    progress() << "wrote " << terminal_safe(folder.shown(tsr::kBitmapName)) << " ("
               << source.width() << " x " << source.height() << ", 24-bit; no key)\n";
    // A key file from an earlier import would key colours the author no longer means.
    const FileStatus key = folder.status(tsr::kKeyName);
    // No key file is the ordinary case for a new folder, so it passes without a message.
    if (key.kind == FileStatus::missing) {
        return;
    }
    trace("removing", folder.shown(tsr::kKeyName));
    if (folder.remove(key)) {
        progress() << "removed " << terminal_safe(folder.shown(tsr::kKeyName))
                   << " from an earlier import\n";
    } else {
        warn("could not remove " + folder.shown(tsr::kKeyName) + ": " + std::strerror(errno));
    }
}

// Works on the picture after the alpha rule was applied, so colours that only transparent pixels
// have do not count as used. The choice is announced because the author did not make it and may
// want to name another key.
Rgb automatic_key(const std::string &png_path, const RgbaImage &resolved) {
    const auto choice = choose_key(opaque_colours(resolved));
    // The choice is empty only when no colour is left. With 24-bit colours that takes all 16777216
    // of them, hence at least as many opaque pixels.
    if (!choice) {
        throw file_error(png_path, "uses every colour, so no colour is left for a key; give "
                                   "--opaque to keep transparent pixels opaque");
    }
    note("key " + hex_colour(choice->key) + " chosen automatically: " +
         (choice->grey ? "a grey that the picture does not use (no chroma, so no colour fringe "
                         "at the transparent edges)"
                       : "every grey is used, so the unused colour of least chroma"));
    return choice->key;
}

// A key that opaque pixels have erases them, which is rarely what the author meant: an
// error unless asked for.
void check_key_in_picture(const Arguments &arguments, const RgbaImage &resolved, Rgb key) {
    // Transparent pixels that already have the key colour do no harm and are not meant here. Only
    // key_for's branch for a given key needs this check, since an automatic key is chosen among
    // the unused colours.
    const uint64_t erased = opaque_in_key_colour(resolved, key);
    if (erased == 0) {
        return;
    }
    const std::string what = counted(erased, "opaque pixel") + (erased == 1 ? " has" : " have") +
                             " the key colour " + hex_colour(key);
    // Without the flag the import stops here, before anything is written. With it the same count
    // becomes a note, and warn_if_invisible later adds these pixels to the transparent ones.
    if (!arguments.flag("--allow-key-in-picture")) {
        throw file_error(arguments.positional[0],
                         what + " and would become transparent too; choose another --key "
                                "(--key auto takes a colour the picture does not use), or give "
                                "--allow-key-in-picture if they are meant to vanish");
    }
    note(what + " and " + (erased == 1 ? "is" : "are") +
         " transparent too (--allow-key-in-picture)");
}

// What the command line asks of the key: a given colour, "auto", or neither.
struct KeyRequest {
    // Never set together with automatic. When neither is set, the command line left the matter
    // open, and key_for decides once it knows whether the picture has transparent pixels.
    std::optional<Rgb> given;
    bool automatic = false;
};

// Read before any picture is decoded, so that a command line in error costs nothing.
KeyRequest key_request(const Arguments &arguments) {
    const auto text = arguments.option("--key");
    // Refuses --key auto as well as a colour: any key would make its pixels transparent, which
    // --opaque rules out.
    if (text && arguments.flag("--opaque")) {
        throw UsageError("--opaque keeps every pixel opaque and takes no --key");
    }
    KeyRequest request;
    // The comparison is exact, so a word such as "AUTO" goes to parse_colour below and is treated
    // as a colour.
    request.automatic = text && *text == "auto";
    if (text && !request.automatic) {
        request.given = parse_colour("--key", *text);
    }
    // Also refuses the flag beside --key auto, since given is empty then. An automatic key is a
    // colour no opaque pixel has, so there would be nothing to allow.
    if (arguments.flag("--allow-key-in-picture") && !request.given) {
        throw UsageError("--allow-key-in-picture goes with --key RRGGBB");
    }
    return request;
}

// The key to write, if any: the one given, "auto", or for a picture with transparent
// pixels and no --key, the automatic one unless --opaque keeps them opaque.
std::optional<Rgb> key_for(const Arguments &arguments, const KeyRequest &request,
                           const ResolvedPicture &resolved) {
    const std::string &png_path = arguments.positional[0];
    // A given key wins over what the picture contains: it is returned even if no pixel is
    // transparent, and then serves only to pad the width.
    if (request.given) {
        const Rgb key = *request.given;
        // Strong chroma only warns, because the result is still usable. The warning comes before
        // the check that may throw, so a refused key can produce both messages.
        if (has_strong_chroma(key)) {
            warn("key " + hex_colour(key) +
                 " has strong chroma, which tints every visible pixel that shares a chroma pair "
                 "with a transparent one; --key auto chooses a grey");
        }
        check_key_in_picture(arguments, resolved.picture, key);
        return key;
    }
    // Asking for "auto" gives a key even for a fully opaque picture. An opaque picture 10 pixels
    // wide is thus accepted with --key auto but refused below without it. One transparent pixel is
    // enough to bring the automatic key in when neither --key nor --opaque is given.
    if (request.automatic || (!arguments.flag("--opaque") && resolved.counts.transparent != 0)) {
        return automatic_key(png_path, resolved.picture);
    }
    // Everything that gets here is written without a key, so the width has to be right already.
    // The empty result is what sends run_import to write_unkeyed.
    check_width(png_path, resolved.picture);
    return std::nullopt;
}

// A picture larger than the display's maximum gives overlays larger than their targets.
void check_against_max(const std::string &png_path, const RgbaImage &picture,
                       std::optional<Size> max) {
    // One side too large is enough, and equality passes: against 1920x1080, a picture of 1920x1080
    // is accepted and one of 1920x1200 is refused for its height. Without --max there is no limit.
    if (max && (picture.width() > max->width || picture.height() > max->height)) {
        throw file_error(png_path, "picture of " + size_text(picture.width(), picture.height()) +
                                       " pixels is larger than the maximum resolution " +
                                       size_text(max->width, max->height) +
                                       " given by --max; overlays would come out larger than "
                                       "their targets");
    }
}

// An overlay in which every pixel is transparent shows nothing, which is never what an
// author means: most often a --threshold above every alpha, or a key that all opaque
// pixels have. True when it warned.
bool warn_if_invisible(const Arguments &arguments, const ResolvedPicture &resolved,
                       std::optional<Rgb> key) {
    const RgbaImage &picture = resolved.picture;
    // Widening one factor first makes the product 64-bit. In 32 bits, 65536 x 65536 would wrap to
    // 0 and the comparison below would go wrong.
    const uint64_t pixels = uint64_t{picture.width()} * picture.height();
    // Counts opaque pixels only, so adding it to the transparent ones counts no pixel twice.
    const uint64_t erased = key ? opaque_in_key_colour(picture, *key) : 0;
    // Of 100 pixels, 60 transparent and 40 opaque in the key colour make 100, which is not below
    // 100, so the warning follows. With 39 in the key colour one pixel stays visible, and nothing
    // is said.
    if (resolved.counts.transparent + erased < pixels) {
        return false;
    }
    const auto threshold = arguments.option("--threshold");
    // The bracket names the likeliest cause, the key colour before the threshold. If neither
    // applies the bracket is left out, as for a PNG that was wholly transparent to begin with.
    warn(arguments.positional[0] + ": all " + counted(pixels, "pixel") + " are transparent" +
         (erased != 0             ? " (those of the key colour too)"
          : threshold.has_value() ? " (alpha below " + *threshold + ")"
                                  : "") +
         ", so every overlay of " + arguments.positional[1] + " shows nothing");
    return true;
}

// Reduces three options to one rule: pixels of alpha below transparent_below become transparent,
// and background, if set, is what the others are composited over. With none of the options the
// rule keeps the defaults of AlphaRule.
AlphaRule alpha_rule_for(const Arguments &arguments) {
    const auto threshold = arguments.option("--threshold");
    const auto flatten = arguments.option("--flatten");
    const bool opaque = arguments.flag("--opaque");
    // --flatten and --opaque may be combined with each other, but neither with --threshold. If
    // both stand beside it, the message names --opaque.
    if (threshold && (flatten || opaque)) {
        throw UsageError(std::string("--threshold cuts alpha, which ") +
                         (opaque ? "--opaque" : "--flatten") + " does not");
    }
    AlphaRule rule;
    if (threshold) {
        // The range starts at 1 because a threshold of 0 would make nothing transparent, which is
        // what --opaque is for. At 255 only fully opaque pixels survive.
        rule.transparent_below = parse_number("--threshold", *threshold, 1, 255);
    }
    if (flatten) {
        rule.background = parse_colour("--flatten", *flatten);
        // No alpha but 0 is below 1, so every pixel with some alpha is composited and only the
        // empty ones stay transparent.
        rule.transparent_below = 1;
    }
    // Has to come after the --flatten step, whose 1 it replaces with 0 while the background stays.
    // In the other order, --flatten with --opaque would leave the pixels of alpha 0 transparent.
    if (opaque) {
        rule.transparent_below = 0;
    }
    return rule;
}

// The order of the steps carries the promise that a refused import writes nothing: options are
// parsed first, then the picture is read and judged, and only then is the folder created and
// written.
int run_import(const Arguments &arguments) {
    const std::string &directory = arguments.positional[1];
    const AlphaRule rule = alpha_rule_for(arguments);
    const KeyRequest request = key_request(arguments);
    const auto max_text = arguments.option("--max");
    // The explicit std::optional gives both branches a common type, which a bare Size and
    // std::nullopt do not have.
    const std::optional<Size> max =
        max_text ? std::optional(parse_size("--max", *max_text)) : std::nullopt;
    const RgbaImage source = read_png(arguments.positional[0]);
    check_against_max(arguments.positional[0], source, max);
    const ResolvedPicture resolved = resolve_alpha(source, rule);
    // An empty description means there was nothing to say about soft alpha. If the author gave
    // --threshold all the same, the note tells them it had no effect.
    if (const std::string alpha = describe_alpha(rule, resolved.counts); !alpha.empty()) {
        progress() << alpha << "\n";
    } else if (arguments.option("--threshold")) {
        note("no pixel has alpha 1 to 254, so --threshold changes nothing");
    }
    const std::optional<Rgb> key = key_for(arguments, request, resolved);
    // The first step that changes anything on disk. The calls above that can refuse the picture
    // must stay above it.
    make_folder(directory);
    const Folder folder =
        open_folder(directory, others_link_policy(arguments.flag("--follow-links"), true));
    // Exactly one of the two writers runs, and each settles the key file as well: the keyed one
    // writes it, the other removes an old one. The folder therefore never keeps a key from an
    // earlier import by design.
    if (key) {
        write_keyed(folder, resolved, *key);
    } else {
        write_unkeyed(folder, resolved.picture);
    }
    // Comes after the writers, so that an exception while saving the new bitmap leaves the overlay
    // files in place.
    if (const uint64_t removed = remove_cached_overlays(folder); removed != 0) {
        progress() << "removed " << counted(removed, "overlay file")
                   << " built from the previous bmp\n";
    }
    // Checked last, because an invisible result is still a completed import: the files stay
    // written and only the exit status changes, from 0 to 3.
    return warn_if_invisible(arguments, resolved, key) ? kExitWarnings : 0;
}

} // namespace

const Command &import_command() {
    // Built on the first call and kept for the life of the program, so the reference stays valid.
    // The synopsis must name IMAGE.png and DIR first and in this order, since the dispatcher takes
    // the argument names for its messages from there, and run_import reads them as positional 0
    // and 1. The option names in the syntax must match those the functions above ask for.
    static const Command command{
        "import",
        "import IMAGE.png DIR [--key RRGGBB | --key auto | --opaque] [--threshold A | --flatten "
        "RRGGBB] [--allow-key-in-picture] [--max WxH]",
        "Makes DIR an overlay folder from the picture IMAGE.png (any PNG; \"-\" reads it from\n"
        "standard input): writes DIR/bmp, a 24-bit uncompressed bitmap, rows bottom-up, of\n"
        "the kind libtessorin reads, and creates DIR if needed (and says so).\n\n"
        "An overlay pixel is opaque or transparent, nothing in between. Import says how\n"
        "many pixels of alpha 1 to 254 (soft shadows, antialiased edges) it met and what\n"
        "it made of them: by default those of alpha below 128 become transparent and the\n"
        "others opaque in their own colour. It warns when no pixel is left opaque: the\n"
        "overlays would show nothing.\n\n"
        "  -k, --key RRGGBB\n"
        "                 the colour key, written to DIR/pal. Transparent pixels take the\n"
        "                 key colour, and a width that is not a multiple of 4 is padded\n"
        "                 on the right with it. Opaque pixels of the key colour would\n"
        "                 vanish too, so import refuses such a key and writes nothing\n"
        "                 (see --allow-key-in-picture). A keyed pixel gives the chroma\n"
        "                 pair it shares with its neighbour the key's chroma, so a key of\n"
        "                 strong chroma (ff00ff, say) tints the visible pixels beside\n"
        "                 transparent ones; import warns about such a key.\n"
        "  -k, --key auto\n"
        "                 chooses the key: among the colours that no opaque pixel has in\n"
        "                 the bitmap (after --threshold or --flatten), one of the smallest\n"
        "                 chroma, which is the unused grey farthest from the picture's\n"
        "                 colours when a grey is unused. It says which. This is what\n"
        "                 import does for a picture with transparent pixels when no --key\n"
        "                 is given.\n"
        "  --opaque       no key: alpha is ignored and nothing is transparent, the width\n"
        "                 must be a multiple of 4, and an old DIR/pal is removed. Also\n"
        "                 what happens to a picture without transparent pixels when no\n"
        "                 --key is given.\n"
        "  --threshold A  pixels of alpha below A (1 to 255; default 128) become\n"
        "                 transparent, the others opaque in their own colour.\n"
        "  --flatten RRGGBB\n"
        "                 composites every pixel of alpha 1 to 254 over the background\n"
        "                 colour RRGGBB, so that it is opaque: each of red, green and blue\n"
        "                 becomes (C x A + B x (255 - A)) / 255, rounded to the nearest\n"
        "                 integer, with C the pixel's own value (straight alpha, as PNG\n"
        "                 stores it), B the background's and A the alpha. Only pixels of\n"
        "                 alpha 0 stay transparent; with --opaque they take RRGGBB too.\n"
        "  --allow-key-in-picture\n"
        "                 with --key RRGGBB: the opaque pixels of the key colour are meant\n"
        "                 to be transparent; import counts them in a note.\n"
        "  -m, --max WxH  the display's maximum resolution: a larger picture is refused,\n"
        "                 since its overlays would be larger than their targets.\n"
        "  --follow-links work where DIR leads when it is another user's symbolic link\n"
        "                 (refused otherwise).\n\n"
        "Overlay files already in DIR were built from the old bitmap; they are removed.\n",
        "Exit status: 0 done, 3 done but every pixel is transparent (the overlays show\n"
        "nothing), 1 for a picture that cannot be read or imported as asked (nothing is\n"
        "written then) or a folder that cannot be written, 2 for a command line that\n"
        "cannot be understood.\n",
        2,
        {.options = {"--key", "--threshold", "--flatten", "--max"},
         .flags = {"--opaque", "--allow-key-in-picture", "--follow-links"},
         .letters = {{'k', "--key"}, {'m', "--max"}}},
        run_import};
    return command;
}

} // namespace tessorin_tool
