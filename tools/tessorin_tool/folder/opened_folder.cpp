/*
 * Reads, writes, lists and removes files relative to an open folder descriptor. A Folder opens its
 * path once, and its methods pass that descriptor to the free functions, which also take AT_FDCWD
 * for plain paths. Reads go from open_regular to read_chunks, which uses pread and so neither uses
 * nor moves the file's offset. Errors travel in errno until they become a ToolError, so it has to
 * be read or saved before another call can change it. The Folder constructor only records a failed
 * open, and open_folder turns that record into a ToolError.
 */
#include "tessorin_tool/folder/opened_folder.h"

#include "tessorin_tool/text/messages.h"
#include "tessorin_tool/text/tool_error.h"

#include "folder/examined_open.h"
#include "folder/new_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <optional>
#include <pwd.h>
#include <unistd.h>

namespace tessorin_tool {

namespace {

constexpr std::size_t kChunkBytes = std::size_t{1} << 20;

std::string error_text(int error) {
    return std::strerror(error);
}

} // namespace

// A negative descriptor with errno 0 means that the node was looked at and is no regular file, so
// its mode words the message. The length is a snapshot: read_chunks throws if the file has shrunk
// since, and what is appended later is not read by callers that go by this length.
OpenFile open_regular(int folder, const std::string &name, const std::string &shown) {
    OpenFile file;
    struct stat status {};
    file.fd = tsr::open_regular_file(folder, name.c_str(), &status);
    if (file.fd < 0) {
        throw file_error(shown, errno != 0 ? error_text(errno) : not_regular_fault(status.st_mode));
    }
    file.length = static_cast<uint64_t>(status.st_size);
    return file;
}

void save_file(int folder, const std::string &name, const std::vector<uint8_t> &bytes,
               const std::string &shown, AtLink at_link) {
    struct stat old {};
    tsr::Descriptor node = tsr::look_at(folder, name.c_str(), false, &old);
    // ENOENT is no failure here: the name is free, node stays negative, and the save below is told
    // of no old file.
    if (node < 0 && errno != ENOENT) {
        throw file_error(shown, "cannot be looked at: " + error_text(errno));
    }
    if (node >= 0 && S_ISLNK(old.st_mode) && at_link == AtLink::refused) {
        throw file_error(shown, "a symbolic link, not written through: name the file it leads "
                                "to, or - for standard output");
    }
    if (node >= 0 && S_ISLNK(old.st_mode)) {
        // The link goes, as an entry of the folder; what it leads to stays as it is.
        if (!tsr::names_file(folder, name.c_str(), node) ||
            unlinkat(folder, name.c_str(), 0) != 0) {
            throw file_error(shown, "a symbolic link, which cannot be replaced: " +
                                        error_text(errno != 0 ? errno : ESTALE));
        }
        // From here on the name counts as free. A negative node makes the save below pass no old
        // status, so the link's own status is never taken for that of a file to replace.
        node.reset();
    } else if (node >= 0 && !S_ISREG(old.st_mode)) {
        throw file_error(shown, not_regular_fault(old.st_mode) + ", not written");
    }
    tsr::WriteSignals signals;
    const tsr::FileContents contents{bytes.data(), bytes.size(), nullptr, 0};
    // Cleared because a free name has left ENOENT behind; a save that fails without setting errno
    // is then reported as EIO, not as that leftover.
    errno = 0;
    switch (tsr::save_new_file(folder, name.c_str(), contents, node >= 0 ? &old : nullptr, node,
                               signals)) {
    case tsr::SaveResult::written:
        return;
    case tsr::SaveResult::answered:
    case tsr::SaveResult::changed:
        throw file_error(shown, "another file took the name while it was written; that one "
                                "is left as it is");
    case tsr::SaveResult::refused:
    case tsr::SaveResult::failed:
        break;
    }
    throw file_error(shown, "cannot write: " + error_text(errno != 0 ? errno : EIO));
}

// Splits at the last slash: "a/b/c" gives folder "a/b" and name "c", "/c" gives "/" and "c", and
// "c" alone gives "." and "c". A path such as "a/" leaves an empty name and is refused.
void save_at_path(const std::string &path, const std::vector<uint8_t> &bytes) {
    const std::string::size_type slash = path.rfind('/');
    const std::string parent = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // O_PATH suffices, as the descriptor only serves as the base for names, so the folder need not
    // be readable.
    const tsr::Descriptor folder(tsr::retry_interrupted(
        [&] { return ::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); }));
    if (folder < 0 || name.empty()) {
        throw file_error(path, name.empty() ? std::string("names a folder, not a file")
                                            : "cannot open its folder: " + error_text(errno));
    }
    save_file(folder, name, bytes, path, AtLink::refused);
}

// For 2.5 MiB, `each` is called with 1, 1 and 0.5 MiB; for a length of 0 it is not called at all.
// The buffer is reused, so `each` must copy what it wants to keep.
void read_chunks(const OpenFile &file, uint64_t offset, uint64_t length, const std::string &shown,
                 const std::function<void(const uint8_t *, std::size_t)> &each) {
    std::vector<uint8_t> chunk(static_cast<std::size_t>(std::min<uint64_t>(length, kChunkBytes)));
    while (length != 0) {
        const auto part = static_cast<std::size_t>(std::min<uint64_t>(length, chunk.size()));
        std::size_t filled = 0;
        // pread may return fewer bytes than asked for, so a chunk is filled completely before it
        // is handed on. Callers that count on even chunk sizes depend on this.
        while (filled < part) {
            const ssize_t n = tsr::retry_interrupted([&] {
                return pread(file.fd, chunk.data() + filled, part - filled,
                             static_cast<off_t>(offset + filled));
            });
            if (n <= 0) {
                throw file_error(shown, n == 0 ? std::string("ends sooner than its length said")
                                               : "cannot be read: " + error_text(errno));
            }
            filled += static_cast<std::size_t>(n);
        }
        each(chunk.data(), part);
        offset += part;
        length -= part;
    }
}

std::string read_small_file(const std::string &path, std::size_t limit) {
    const OpenFile file = open_regular(AT_FDCWD, path, path);
    // Checked before anything is read, so the limit also bounds the memory used; bytes added to
    // the file afterwards are not read.
    if (file.length > limit) {
        throw file_error(path, std::to_string(file.length) + " bytes, more than the " +
                                   std::to_string(limit) + " it may hold");
    }
    std::string text;
    read_chunks(file, 0, file.length, path, [&](const uint8_t *bytes, std::size_t n) {
        text.append(reinterpret_cast<const char *>(bytes), n);
    });
    return text;
}

namespace {

// The path without the slashes at its end, which would have its last link followed.
std::string without_final_slashes(std::string path) {
    // Stops at one character so that "/" stays the root folder and does not become an empty path;
    // "a//" becomes "a".
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

std::string user_text(uid_t user) {
    const passwd *entry = getpwuid(user);
    return entry != nullptr
               ? "user " + std::string(entry->pw_name) + " (uid " + std::to_string(user) + ")"
               : "uid " + std::to_string(user);
}

// The owner of `path`'s last component when it is a symbolic link; nothing else.
std::optional<uid_t> link_owner(const std::string &path) {
    struct stat status {};
    // A failed lstat counts as no link, and the constructor then reports the error of its own open
    // instead.
    if (lstat(without_final_slashes(path).c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
        return std::nullopt;
    }
    return status.st_uid;
}

// Refuses or warns about a link owned by `owner` as `policy` says, when that is another
// user than the caller and root.
void judge_link(const std::string &path, uid_t owner, OthersLink policy) {
    if (owner == geteuid() || owner == 0 || policy == OthersLink::follow) {
        return;
    }
    const std::string said = "a symbolic link owned by " + user_text(owner) +
                             ", who can point it elsewhere at any moment";
    if (policy == OthersLink::refuse) {
        throw file_error(path, said + "; not followed (--follow-links works where it leads)");
    }
    warn(path + ": " + said + "; read where it leads now");
}

} // namespace

// Leaves fd_ negative and errno set on failure; open_as and the constructor both decide by that
// errno what to try next.
void Folder::open_at(int access, bool follow) {
    const std::string path = follow ? path_ : without_final_slashes(path_);
    fd_.reset(tsr::retry_interrupted([&] {
        return ::open(path.c_str(),
                      access | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
    }));
}

// A folder that may be searched but not read is opened as a handle (O_PATH), as requests
// work in it too; only its listing is then refused.
void Folder::open_as(bool follow) {
    open_at(O_RDONLY, follow);
    if (fd_ < 0 && errno == EACCES) {
        open_at(O_PATH, follow);
        // names() checks this before it touches the descriptor, since one opened with O_PATH
        // cannot be read for a listing.
        list_error_ = EACCES;
    }
}

// The last component is opened without following a link first, so that a link there is
// judged by its owner before it is followed, whenever it was put there.
Folder::Folder(std::string path, OthersLink others_link_policy) : path_(std::move(path)) {
    open_as(false);
    // A link refused by O_NOFOLLOW can show as either error, and a plain file gives ENOTDIR as
    // well, so link_owner has to tell them apart.
    if (fd_ < 0 && (errno == ELOOP || errno == ENOTDIR)) {
        // The lstat in link_owner may overwrite errno. Restoring it keeps ENOTDIR for a plain
        // file, which open_folder words as "not a directory".
        const int error = errno;
        if (const auto owner = link_owner(path_)) {
            judge_link(path_, *owner, others_link_policy);
            open_as(true);
        } else {
            errno = error;
        }
    }
    open_error_ = fd_ < 0 ? errno : 0;
    struct stat status {};
    // Taken from the descriptor, so owner and group belong to the folder really opened, whatever
    // the path means by now. Both stay 0, which are root's ids, when the open failed: check
    // open_error() before relying on them.
    if (fd_ >= 0 && fstat(fd_, &status) == 0) {
        owner_ = status.st_uid;
        group_ = status.st_gid;
    }
}

// The working folder belongs to the whole process, so relative paths used after this call resolve
// inside this folder.
void Folder::enter() const {
    if (fchdir(fd_) != 0) {
        throw file_error(path_, "cannot be worked in without /proc: " + error_text(errno));
    }
}

// The returned path holds only while this Folder keeps its descriptor open.
std::string Folder::through_descriptor() const {
    char path[tsr::kProcFdPathBytes];
    if (tsr::proc_fd_path(fd_, path)) {
        return path;
    }
    enter();
    return "";
}

std::string Folder::library_path(const std::string &name) const {
    const std::string folder = through_descriptor();
    return folder.empty() ? name : folder + "/" + name;
}

// With descriptor 5, "/proc/self/fd/5" has 15 bytes, so a length of 18 gives "/proc/self/fd/5/./".
// A length of 4 is too short for that, so the folder is entered and "." grows to "././".
std::string Folder::request_path(std::size_t length) const {
    std::string path = through_descriptor();
    if (path.empty() || path.size() > length) {
        enter();
        path.assign(1, '.'); // not = ".": GCC 12 at -O3 warns of an overlap (-Wrestrict)
    }
    while (path.size() < length) {
        path += length - path.size() >= 2 ? "/." : "/";
    }
    return path;
}

std::vector<std::string> Folder::names() const {
    // A listing of its own: the stream owns a copy of the descriptor and its offset.
    DIR *listing = list_error_ == 0 ? fdopendir(fcntl(fd_, F_DUPFD_CLOEXEC, 0)) : nullptr;
    if (listing == nullptr) {
        throw file_error(path_, "cannot list the folder: " +
                                    error_text(list_error_ != 0 ? list_error_ : errno));
    }
    // A duplicated descriptor shares its read position with fd_, so without this a second call
    // would start where the first one stopped, at the end.
    rewinddir(listing);
    std::vector<std::string> names;
    // readdir returns null both at the end and on an error; only an errno that was 0 before tells
    // them apart.
    errno = 0;
    while (const dirent *entry = readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            names.emplace_back(entry->d_name);
        }
    }
    // Saved before closedir, which may change errno.
    const int error = errno;
    closedir(listing);
    if (error != 0) {
        throw file_error(path_, "cannot list the folder: " + error_text(error));
    }
    std::sort(names.begin(), names.end());
    return names;
}

void Folder::save(const std::string &name, const std::vector<uint8_t> &bytes) const {
    save_file(fd_, name, bytes, shown(name), AtLink::replaced);
}

// Looks at the entry without following a link and compares it with the examined one. Device and
// inode are both needed, as inode numbers are unique only within one file system.
bool Folder::remove(const FileStatus &examined) const {
    struct stat now {};
    if (fstatat(fd_, examined.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
        return false;
    }
    if (now.st_dev != examined.device || now.st_ino != examined.inode) {
        errno = ESTALE; // another entry took the name since it was examined
        return false;
    }
    // The type comes from the entry itself, so a link to a folder is unlinked like a file. A real
    // folder goes only when it is empty; otherwise the call fails and errno says why.
    return unlinkat(fd_, examined.name.c_str(), S_ISDIR(now.st_mode) ? AT_REMOVEDIR : 0) == 0;
}

// A link refused by the policy throws from the constructor already, so only errors of the open
// itself are worded here.
Folder open_folder(const std::string &path, OthersLink others_link) {
    Folder folder(path, others_link);
    if (folder.open_error() != 0) {
        throw file_error(path, folder.open_error() == ENOTDIR
                                   ? std::string("not a directory")
                                   : "cannot open the folder: " + error_text(folder.open_error()));
    }
    return folder;
}

} // namespace tessorin_tool
