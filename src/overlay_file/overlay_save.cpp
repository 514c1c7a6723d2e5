#include "overlay_file/overlay_store.h"

#include "folder/examined_open.h"
#include "folder/overlay_folder.h"
#include "overlay_file/in_place.h"

#include <climits>
#include <cstring>

namespace tsr {

namespace {

// Looks at the name again when another caller made or replaced the file meanwhile.
constexpr unsigned kLookTries = 8;

// What stands where a save is to put its file, as decided once per look.
enum class Target {
    free,       // nothing: a new file takes the name only while nothing stands there
    free_path,  // nothing under a path the caller named: a new file is renamed there
    regular,    // a regular file the caller named, directly or as a link's target
    unfinished, // the unfinished save a request found, to be replaced only while it stands
    node,       // a FIFO or a device the caller named: written in place
    answer,     // another caller's answer (requests only): left as it is
    moved,      // something appeared while the save looked: it looks again
    refused,    // a link whose target is missing, or nothing that can be looked at
};

struct Place {
    Target target = Target::refused;
    ResolvedName at;     // the folder and the name there
    struct stat node {}; // what stands there, for regular, unfinished and node
    Descriptor held;     // an O_PATH handle of it, for regular
};

// A request's look: the one decision of the folder module, made again after a change.
void look_for_request(Place *place, const NameState &state) noexcept {
    switch (state.holds) {
    case NameHolds::nothing:
        place->target = Target::free;
        break;
    case NameHolds::unfinished:
        place->target = Target::unfinished;
        place->node = state.node;
        break;
    case NameHolds::answer:
        place->target = Target::answer;
        break;
    case NameHolds::unusable:
        place->target = Target::refused;
        break;
    }
}

// overlay_save's look at a path the caller names: the kernel follows a link as the caller's
// own open would (so that its rules for links in shared folders apply), and a regular
// target is found where it stands by reading the links, checked to be the same file.
void look_for_path(Place *place, const char *path) noexcept {
    place->target = Target::refused;
    place->held = look_at(AT_FDCWD, path, true, &place->node);
    if (place->held < 0) {
        struct stat named {};
        if (errno != ENOENT) {
            return;
        }
        if (lstat(path, &named) == 0) {
            place->target = S_ISLNK(named.st_mode) ? Target::refused : Target::moved;
        } else if (open_parent(AT_FDCWD, path, &place->at)) {
            place->target = Target::free_path;
        }
        return;
    }
    if (!S_ISREG(place->node.st_mode)) {
        place->target = Target::node;
    } else if (resolve_name(AT_FDCWD, path, &place->at)) {
        // Another save may have replaced the file since it was looked at.
        place->target = names_file(place->at.folder, place->at.last, place->held) ? Target::regular
                                                                                  : Target::moved;
    }
}

// Opens the regular file `place` holds, `name` in `folder`, for writing in place. The open
// is the caller's own open for writing, O_CREAT included, so that the kernel's rules for
// files in shared sticky folders apply to it; a file that the open made because the name
// went meanwhile goes again.
Descriptor open_in_place(const Place &place, int folder, const char *name) noexcept {
    Descriptor fd(retry_interrupted([&] {
        return openat(folder, name,
                      O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    }));
    struct stat opened {};
    if (fd >= 0 && (fstat(fd, &opened) != 0 || !same_file(opened, place.node))) {
        remove_if_made(folder, name, fd);
        return Descriptor();
    }
    return fd;
}

// Locks the unfinished save that a request found, opened for reading from the very node it
// examined (so that nothing is ever created under the name, where other requests would take
// it for the answer), and reads its mark again under the lock. No descriptor when another
// caller finished, replaced or removed it meanwhile (*why: changed) or it cannot be locked.
Descriptor lock_unfinished(Place &place, SaveResult *why) noexcept {
    const int folder = place.at.folder;
    const char *name = place.at.last;
    *why = SaveResult::changed;
    struct stat now {};
    place.held = look_at(folder, name, false, &now);
    if (place.held < 0 || !same_file(now, place.node)) {
        return Descriptor();
    }
    Descriptor fd = reopen(place.held, place.node, folder, name, O_RDONLY);
    if (fd < 0 || !lock_for_writing(fd)) {
        *why = fd < 0 && (errno == ENOENT || errno == ESTALE) ? SaveResult::changed
                                                              : SaveResult::failed;
        return Descriptor();
    }
    uint8_t start[kOverlayMagicBytes];
    if (!names_file(folder, name, fd) ||
        (pread(fd, start, sizeof start, 0) == static_cast<ssize_t>(sizeof start) &&
         !marks_unfinished_save(start))) {
        return Descriptor();
    }
    return fd;
}

// Replaces the regular file `place` holds, or writes it in place where the folder refuses a
// new file or the rename (mode 0500; sticky, and the file another user's). A request's
// unfinished save is locked first and read again; it is replaced only while it stands under
// the name. One writer in place at a time: the lock is held through the write.
SaveResult replace_regular(Place &place, const FileContents &contents, WriteSignals &signals,
                           int *removal_error) noexcept {
    const int folder = place.at.folder;
    const char *name = place.at.last;
    const bool rebuild = place.target == Target::unfinished;
    SaveResult why = SaveResult::failed;
    const Descriptor locked = rebuild ? lock_unfinished(place, &why) : Descriptor();
    if (rebuild && locked < 0) {
        return why;
    }
    // A caller's file is replaced whatever another save put there meanwhile.
    const int held = rebuild ? static_cast<int>(locked) : -1;
    const SaveResult replaced = save_new_file(folder, name, contents, &place.node, held, signals);
    if (replaced != SaveResult::refused) {
        return replaced;
    }
    const Descriptor fd = open_in_place(place, folder, name);
    return fd >= 0 && (rebuild || lock_for_writing(fd))
               ? overwrite(fd, folder, name, contents, signals, removal_error)
               : SaveResult::failed;
}

// The one switch: what the save does about what stands there.
SaveResult save_to(Place &place, const char *path, const FileContents &contents,
                   WriteSignals &signals, int *removal_error) noexcept {
    switch (place.target) {
    case Target::free:
    case Target::free_path: {
        const SaveResult saved =
            save_new_file(place.at.folder, place.at.last, contents, nullptr, -1, signals);
        // A caller that names a path gets its file there, whatever appeared meanwhile.
        return saved == SaveResult::answered && place.target == Target::free_path
                   ? SaveResult::changed
                   : saved;
    }
    case Target::regular:
    case Target::unfinished:
        return replace_regular(place, contents, signals, removal_error);
    case Target::node:
        return write_node(path, place.node, contents, signals);
    case Target::answer:
        return SaveResult::answered;
    case Target::moved:
        return SaveResult::changed;
    case Target::refused:
        break;
    }
    return SaveResult::failed;
}

// A width in pixels or a height beyond the header's 16-bit fields is refused: a header with
// only their low bits would describe a different picture.
bool overlay_contents(const matrix &m, uint8_t (&header)[kOverlayHeaderBytes],
                      FileContents *contents) noexcept {
    const uint32_t width = m.width / 2;
    std::size_t payload_bytes = 0;
    if (width > 0xFFFF || m.height > 0xFFFF ||
        __builtin_mul_overflow(m.width, m.height, &payload_bytes) || payload_bytes == 0) {
        return false;
    }
    build_overlay_header(header, static_cast<uint16_t>(width), static_cast<uint16_t>(m.height));
    *contents = {header, sizeof header, m.row_table[0], payload_bytes};
    return true;
}

// Saves `m` where a look finds its place, looking again while other callers change it: a
// request's look (`seen` is what it found first) or, without `seen`, overlay_save's.
OverlayStoreOutcome save_overlay(const matrix &m, const char *path,
                                 const NameState *seen) noexcept {
    uint8_t header[kOverlayHeaderBytes];
    FileContents contents{};
    OverlayStoreOutcome outcome{2, 0};
    if (!overlay_contents(m, header, &contents)) {
        return outcome;
    }
    const bool request = seen != nullptr;
    WriteSignals signals;
    for (unsigned tries = 0; tries < kLookTries; ++tries) {
        Place place;
        if (!request) {
            look_for_path(&place, path);
        } else if (!open_parent(AT_FDCWD, path, &place.at)) {
            break;
        } else {
            look_for_request(&place,
                             tries == 0 ? *seen : examine_name(place.at.folder, place.at.last));
        }
        const SaveResult saved = save_to(place, path, contents, signals, &outcome.removal_error);
        if (saved == SaveResult::written) {
            outcome.result = 0;
            break;
        }
        // A request looks again at what appeared: an answer ends it, an unfinished save is
        // built again.
        if (saved != SaveResult::changed && !(request && saved == SaveResult::answered)) {
            break;
        }
        if (request && place.target == Target::answer) {
            outcome.result = 0;
            break;
        }
    }
    return outcome;
}

} // namespace

OverlayStoreOutcome overlay_store(const matrix &m, const char *path) noexcept {
    return save_overlay(m, path, nullptr);
}

OverlayStoreOutcome overlay_publish(const matrix &m, const char *path,
                                    const NameState &seen) noexcept {
    return save_overlay(m, path, &seen);
}

} // namespace tsr

extern "C" int overlay_save(const matrix *m, const char *path) noexcept {
    return tsr::overlay_store(*m, path).result;
}
