// check: what requests would do with an overlay folder, and why, one line per finding;
// with --fix, the removal of the overlay files that requests would serve although they are
// broken or stale, of unfinished saves in place, and of the leftovers of interrupted saves.
#include "folder/overlay_folder.h"
#include "tessorin_tool/checks/folder_check.h"
#include "tessorin_tool/commands/command.h"
#include "tessorin_tool/folder/owner_identity.h"
#include "tessorin_tool/text/messages.h"

#include "tessorin_tool/text/terminal_text.h"

#include <cerrno>
#include <cstring>
#include <iostream>

namespace tessorin_tool {

namespace {

// Removes the entry of a removable finding from the folder that was checked, when it still
// is the entry examined; true when it is gone.
bool fix(const Folder &folder, const Finding &finding) {
    // Dereferences `removable`, so the caller must have made sure that it is set.
    if (folder.remove(*finding.removable)) {
        // The name comes from the folder and may hold control characters, hence terminal_safe.
        progress() << "removed  " << terminal_safe(finding.file) << "\n";
        return true;
    }
    // A failed remove leaves its reason in errno. ESTALE gets words of its own, as the system's
    // text for it speaks of a stale file handle and would not tell the user that the entry was
    // replaced.
    warn("could not remove " + finding.file + ": " +
         (errno == ESTALE ? "another entry took its name since the check" : std::strerror(errno)));
    return false;
}

// Prints the findings, removes files along the way when `fixing`, and derives the exit status from
// what is left.
int check_and_fix(const Folder &folder, std::optional<Size> max, bool fixing) {
    uint64_t errors = 0;
    uint64_t warnings = 0;
    // check_folder returns the complete list before the first removal, so taking a file away
    // cannot change a later finding. It throws when the folder could not be opened, before
    // anything is printed.
    for (const Finding &finding : check_folder(folder, max)) {
        // Quiet, only what needs an author's attention.
        if (!quiet() || finding.severity == Severity::warning ||
            finding.severity == Severity::error) {
            // Printed before the removal, so the reason a file was removed still appears in the
            // output.
            std::cout << format_finding(finding) << "\n";
        }
        // Only a successful removal skips the counting; a failed one falls through and still
        // counts. A finding that carries no entry is left alone even with --fix, such as the note
        // on an overlay older than its sources whose pixels are still right.
        if (fixing && finding.removable && fix(folder, finding)) {
            continue;
        }
        errors += finding.severity == Severity::error ? 1 : 0;
        warnings += finding.severity == Severity::warning ? 1 : 0;
    }
    std::cout << (fixing ? "left: " : "") << counted(errors, "error") << ", "
              << counted(warnings, "warning") << "\n";
    // One error outweighs any number of warnings. With two errors and a warning, of which one
    // error is removed, the last line reads "left: 1 error, 1 warning" and the result is
    // kExitErrors; with both errors removed it is kExitWarnings.
    return errors != 0 ? kExitErrors : warnings != 0 ? kExitWarnings : 0;
}

int run_check(const Arguments &arguments) {
    std::optional<Size> max;
    // Without the option `max` stays empty, which tells check_folder that there is no resolution
    // to compare with. The size is parsed before the folder is opened, so a mistyped one is
    // reported first.
    if (const auto text = arguments.option("--max")) {
        max = parse_size("--max", *text);
    }
    const bool fixing = arguments.flag("--fix");
    // Needs at least one positional argument by the time this runs. Whether removal is asked for
    // goes into the link policy, so `fixing` has to be known before the folder is opened.
    const Folder folder(arguments.positional[0],
                        others_link_policy(arguments.flag("--follow-links"), fixing));
    // The check and the removals both run inside this call and on the same opened folder. The
    // lambda's result, the exit status, is passed on as the command's own.
    return as_folder_owner(folder, [&] { return check_and_fix(folder, max, fixing); });
}

} // namespace

// Built at the first call and kept until the program ends, so the reference stays valid. An option
// that run_check asks for has to be listed here too. The help takes the name length from the
// library's constant, but its exit statuses 3 and 4 are plain text and must be kept in step with
// kExitWarnings and kExitErrors by hand.
const Command &check_command() {
    static const Command command{
        "check",
        "check DIR [--max WxH] [--fix]",
        "Says what requests would do with the overlay folder DIR, and why, one line per\n"
        "finding (ok, note, warning or error) naming the file:\n"
        "  - DIR: when its path leaves no room for the name of pal or bmp in the\n"
        "    library's " +
            std::to_string(tsr::kNameBytes) +
            "-byte names, the result every request gives (-2);\n"
            "  - bmp: accepted, or the first reason the library refuses it, in the order of\n"
            "    the library's checks (then requests for new overlays give -5);\n"
            "  - with --max WxH, the bitmap's size against the display's maximum resolution\n"
            "    (a smaller bitmap is fine: a logo placed by the point; one larger only by the\n"
            "    rounding of a side up to a multiple of 4 is a note);\n"
            "  - pal: the key it gives, read as the library reads it (a byte-order mark, or\n"
            "    digits beyond the six it reads, named as such), or why it gives none;\n"
            "  - with a key, how many of the bitmap's pixels have its colour and so are\n"
            "    transparent: the folder keeps nothing of the picture it was imported from,\n"
            "    so that is what tells how much of it is transparent (all of them is a\n"
            "    warning: every overlay would show nothing);\n"
            "  - every overlay file (TWxTH_MWxMH): requests serve it as it is, so it must be a\n"
            "    regular file with the right header and length, not older than bmp or pal,\n"
            "    and the same as the overlay the library builds now from them (a link to\n"
            "    nothing or a loop of links there makes requests fail with -6); a save in\n"
            "    place that did not finish, which requests build again, is a warning, and so\n"
            "    is a name too long with DIR's path, whose requests give -4;\n"
            "  - temporary files of saves that did not finish: .TWxTH_MWxMH.RRRRRRRRRRRR.tmp\n"
            "    (12 hexadecimal digits) and version 1.1.0's .TWxTH_MWxMH.N.tmp, which the\n"
            "    library removes at the next save of that overlay, and those of the versions\n"
            "    before (.TWxTH_MWxMH.XXXXXXXX.tmp), which it leaves.\n\n"
            "  -m, --max WxH  the display's maximum resolution\n"
            "  --fix          remove the broken, stale and unfinished overlay files and the\n"
            "                 leftovers, and nothing else (not while requests run on the\n"
            "                 folder): entries of the folder checked, a link and never what\n"
            "                 it leads to\n"
            "  --follow-links with --fix, work where DIR leads when it is another user's\n"
            "                 symbolic link (refused otherwise)\n\n"
            "With -q, check prints only the warnings, the errors and the count.\n",
        "Exit status: 0 clean (ok and notes only), 3 warnings, 4 errors; with --fix the\n"
        "files removed no longer count. 1 when the folder is missing or cannot be read, 2\n"
        "for a command line that cannot be understood.\n",
        1,
        {.options = {"--max"}, .flags = {"--fix", "--follow-links"}, .letters = {{'m', "--max"}}},
        run_check};
    return command;
}

} // namespace tessorin_tool
