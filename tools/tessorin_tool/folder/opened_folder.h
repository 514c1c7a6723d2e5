// Files of a folder that someone else may have prepared, and may change while the tool
// works on it. The folder is opened once and every entry is named relative to that
// descriptor, so a swap of the folder's path changes nothing that the tool reads, writes or
// removes; opens never wait on a FIFO or a device; new files never go through a link.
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

// Opens `name` relative to `folder` (AT_FDCWD for a path) for reading, links followed, without
// waiting; throws ToolError naming `shown` unless it is a regular file.
OpenFile open_regular(int folder, const std::string &name, const std::string &shown);

// Calls `each` on the `length` bytes of `file` from `offset` on, in whole chunks of 1 MiB
// (the last one shorter); throws ToolError naming `shown` when the file ends or fails before.
void read_chunks(const OpenFile &file, uint64_t offset, uint64_t length, const std::string &shown,
                 const std::function<void(const uint8_t *, std::size_t)> &each);

class Folder {
  public:
    // Opens `path` as a folder (links followed); open_error() is errno when that failed.
    explicit Folder(std::string path);

    int open_error() const { return open_error_; }
    int fd() const { return fd_; }
    const std::string &path() const { return path_; }

    // "PATH/NAME", as messages name an entry.
    std::string shown(const std::string &name) const { return path_ + "/" + name; }
    // A path to entry `name` through this folder's descriptor, for the library's calls that
    // take a path: it leads into this folder whatever its own path leads to by then.
    std::string library_path(const std::string &name) const;

    // The names of the entries, sorted; throws ToolError when the folder cannot be listed.
    std::vector<std::string> names() const;
    FileStatus status(const std::string &name) const { return entry_status(fd_, name); }
    OpenFile open(const std::string &name) const { return open_regular(fd_, name, shown(name)); }

    // Replaces entry `name` with `bytes`: a new file created under an unpredictable name
    // (exclusively, never through a link) and renamed over it, so that a failed write leaves
    // the old file. Throws ToolError.
    void replace(const std::string &name, const std::vector<uint8_t> &bytes) const;

    // Removes the entry that `examined` describes, when the name still stands for that very
    // entry (a link is removed, not what it leads to); false with errno set otherwise.
    bool remove(const FileStatus &examined) const;

  private:
    std::string path_;
    tsr::Descriptor fd_;
    int open_error_ = 0;
};

// Opens `path` as a folder; throws ToolError when it cannot be opened.
Folder open_folder(const std::string &path);

} // namespace tessorin_tool

#endif
