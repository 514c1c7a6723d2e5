// Files of a folder that someone else may have prepared, and may change while the tool
// works on it. The folder is opened once and every entry is named relative to that
// descriptor, so a swap of the folder's path changes nothing that the tool reads, writes or
// removes; nothing is opened that was not looked at first (never a FIFO or a device); new
// files never go through a link.
#ifndef TESSORIN_TOOL_OPENED_FOLDER_H
#define TESSORIN_TOOL_OPENED_FOLDER_H

#include "tessorin_tool/folder/file_status.h"

#include "folder/file_io.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tessorin_tool {

// A regular file open for reading, and its length.
struct OpenFile {
    tsr::Descriptor fd;
    uint64_t length = 0;
};

// Opens `name` relative to `folder` (AT_FDCWD for a path) for reading, links followed, once
// it was looked at as a regular file and as that very file (a FIFO, a device or a folder is
// never opened); throws ToolError naming `shown` unless it is a regular file.
OpenFile open_regular(int folder, const std::string &name, const std::string &shown);

// What a save does with a symbolic link under the name: never write through it, but remove
// it as an entry of the folder (a file of the folder's own, such as bmp) or refuse (a path
// that the caller typed, which may lead somewhere on purpose: /dev/stdout).
enum class AtLink { replaced, refused };

// Saves `bytes` as entry `name` of `folder` with the library's whole-file save: a new file
// created exclusively beside the name takes it only once complete, replacing a regular file
// there (keeping its permission bits, never a set-uid or set-gid bit) while it still is the
// one looked at, or a free name only while it is free. A symbolic link under the name is
// dealt with as `at_link` says; a FIFO, device or folder there is refused. Throws ToolError
// naming `shown`.
void save_file(int folder, const std::string &name, const std::vector<uint8_t> &bytes,
               const std::string &shown, AtLink at_link);
// The same for a file given by its path, in the folder that holds it; a link there is
// refused.
void save_at_path(const std::string &path, const std::vector<uint8_t> &bytes);

// The whole of the regular file `path` (open_regular), of at most `limit` bytes; throws
// ToolError naming it when it is longer.
std::string read_small_file(const std::string &path, std::size_t limit);

// Calls `each` on the `length` bytes of `file` from `offset` on, in whole chunks of 1 MiB
// (the last one shorter); throws ToolError naming `shown` when the file ends or fails before.
void read_chunks(const OpenFile &file, uint64_t offset, uint64_t length, const std::string &shown,
                 const std::function<void(const uint8_t *, std::size_t)> &each);

// What opening a folder does when the last component of its path is a symbolic link owned
// by another user than the caller and root, who can point it elsewhere at any moment.
enum class OthersLink {
    refuse, // a command that writes or removes: a ToolError naming the link and its owner
    warn,   // a command that only reads: a warning, then the link is followed
    follow, // --follow-links: followed without a word
};

// The policy of a command that writes or removes (`writes`), or only reads, with or without
// --follow-links.
inline OthersLink others_link_policy(bool follow_links, bool writes) {
    return follow_links ? OthersLink::follow : writes ? OthersLink::refuse : OthersLink::warn;
}

class Folder {
  public:
    // Opens `path` as a folder (links followed, but see OthersLink); open_error() is errno
    // when that failed.
    explicit Folder(std::string path, OthersLink others_link = OthersLink::warn);

    int open_error() const { return open_error_; }
    int fd() const { return fd_; }
    const std::string &path() const { return path_; }
    // The owner of the folder that was opened, and its group.
    uid_t owner() const { return owner_; }
    gid_t group() const { return group_; }

    // "PATH/NAME", as messages name an entry.
    std::string shown(const std::string &name) const { return path_ + "/" + name; }
    // A path to entry `name` through this folder's descriptor, for the library's calls that
    // take a path: it leads into this folder whatever its own path leads to by then. That is
    // /proc/self/fd/N/NAME where /proc is procfs; else the process's working folder becomes
    // this folder (fchdir) and the path is NAME. Throws ToolError when neither can be had.
    std::string library_path(const std::string &name) const;
    // A path of exactly `length` bytes (1 or more) that means this folder, made as
    // library_path's, with "/." added: requests whose results depend on the length of the
    // folder's path give the results they give for the path typed.
    std::string request_path(std::size_t length) const;

    // The names of the entries, sorted; throws ToolError when the folder cannot be listed.
    std::vector<std::string> names() const;
    FileStatus status(const std::string &name) const { return entry_status(fd_, name); }
    OpenFile open(const std::string &name) const { return open_regular(fd_, name, shown(name)); }

    // save_file() in this folder.
    void save(const std::string &name, const std::vector<uint8_t> &bytes) const;

    // Removes the entry that `examined` describes, when the name still stands for that very
    // entry (a link is removed, not what it leads to); false with errno set otherwise.
    bool remove(const FileStatus &examined) const;

  private:
    void open_at(int access, bool follow);
    void open_as(bool follow);
    // Makes this folder the working folder; throws ToolError when it cannot be.
    void enter() const;
    // "/proc/self/fd/N" where /proc is procfs; else "" once this folder is the working one.
    std::string through_descriptor() const;

    std::string path_;
    tsr::Descriptor fd_;
    int open_error_ = 0;
    int list_error_ = 0; // why a folder opened as a handle alone cannot be listed
    uid_t owner_ = 0;
    gid_t group_ = 0;
};

// Opens `path` as a folder; throws ToolError when it cannot be opened.
Folder open_folder(const std::string &path, OthersLink others_link);

} // namespace tessorin_tool

#endif
