#include "tessorin_tool/folder/opened_folder.h"

#include "tessorin_tool/text/tool_error.h"

#include "folder/temp_name.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>

namespace tessorin_tool {

namespace {

constexpr std::size_t kChunkBytes = std::size_t{1} << 20;

std::string error_text(int error) {
    return std::strerror(error);
}

// A temporary name for a new file that replaces `name`, as the library's saves make one: a
// name no one can plant in advance.
std::string unpredictable_name(const std::string &name) {
    char temporary[tsr::kTempNameBytes];
    tsr::temp_name(name.c_str(), 0, temporary);
    return temporary;
}

// Creates a new file in `folder` that did not exist before, not through a link.
std::pair<tsr::Descriptor, std::string> create_new(int folder, const std::string &name) {
    for (int attempt = 0;; ++attempt) {
        std::string temporary = unpredictable_name(name);
        tsr::Descriptor fd(tsr::retry_interrupted([&] {
            return openat(folder, temporary.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
        }));
        if (fd >= 0 || errno != EEXIST || attempt == 8) {
            return {std::move(fd), std::move(temporary)};
        }
    }
}

} // namespace

OpenFile open_regular(int folder, const std::string &name, const std::string &shown) {
    OpenFile file;
    file.fd.reset(tsr::retry_interrupted([&] {
        return openat(folder, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    }));
    struct stat status {};
    if (file.fd < 0 || fstat(file.fd, &status) != 0) {
        throw file_error(shown, error_text(errno));
    }
    if (!S_ISREG(status.st_mode)) {
        throw file_error(shown, not_regular_fault(status.st_mode));
    }
    file.length = static_cast<uint64_t>(status.st_size);
    return file;
}

void read_chunks(const OpenFile &file, uint64_t offset, uint64_t length, const std::string &shown,
                 const std::function<void(const uint8_t *, std::size_t)> &each) {
    std::vector<uint8_t> chunk(static_cast<std::size_t>(std::min<uint64_t>(length, kChunkBytes)));
    while (length != 0) {
        const auto part = static_cast<std::size_t>(std::min<uint64_t>(length, chunk.size()));
        std::size_t filled = 0;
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

// A folder that may be searched but not read is opened as a handle (O_PATH), as requests
// work in it too; only its listing is then refused.
Folder::Folder(std::string path) : path_(std::move(path)) {
    const auto open_as = [&](int access) {
        return tsr::retry_interrupted(
            [&] { return ::open(path_.c_str(), access | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC); });
    };
    fd_.reset(open_as(O_RDONLY));
    if (fd_ < 0 && errno == EACCES) {
        fd_.reset(open_as(O_PATH));
    }
    open_error_ = fd_ < 0 ? errno : 0;
}

std::string Folder::library_path(const std::string &name) const {
    return "/proc/self/fd/" + std::to_string(static_cast<int>(fd_)) + "/" + name;
}

std::vector<std::string> Folder::names() const {
    // A listing of its own: the stream owns a copy of the descriptor and its offset.
    DIR *listing = fdopendir(fcntl(fd_, F_DUPFD_CLOEXEC, 0));
    if (listing == nullptr) {
        throw file_error(path_, "cannot list the folder: " + error_text(errno));
    }
    rewinddir(listing);
    std::vector<std::string> names;
    errno = 0;
    while (const dirent *entry = readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            names.emplace_back(entry->d_name);
        }
    }
    const int error = errno;
    closedir(listing);
    if (error != 0) {
        throw file_error(path_, "cannot list the folder: " + error_text(error));
    }
    std::sort(names.begin(), names.end());
    return names;
}

void Folder::replace(const std::string &name, const std::vector<uint8_t> &bytes) const {
    auto created = create_new(fd_, name);
    const tsr::Descriptor fd = std::move(created.first);
    const std::string temporary = std::move(created.second);
    const bool written =
        fd >= 0 && tsr::transfer_all(::write, fd, bytes.data(), bytes.size()) == bytes.size() &&
        tsr::retry_interrupted([&] { return fsync(fd); }) == 0 &&
        renameat(fd_, temporary.c_str(), fd_, name.c_str()) == 0;
    if (!written) {
        const int error = errno;
        if (fd >= 0) {
            unlinkat(fd_, temporary.c_str(), 0);
        }
        throw file_error(shown(name), "cannot write: " + error_text(error));
    }
}

bool Folder::remove(const FileStatus &examined) const {
    struct stat now {};
    if (fstatat(fd_, examined.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
        return false;
    }
    if (now.st_dev != examined.device || now.st_ino != examined.inode) {
        errno = ESTALE; // another entry took the name since it was examined
        return false;
    }
    return unlinkat(fd_, examined.name.c_str(), S_ISDIR(now.st_mode) ? AT_REMOVEDIR : 0) == 0;
}

Folder open_folder(const std::string &path) {
    Folder folder(path);
    if (folder.open_error() != 0) {
        throw file_error(path, folder.open_error() == ENOTDIR
                                   ? std::string("not a directory")
                                   : "cannot open the folder: " + error_text(folder.open_error()));
    }
    return folder;
}

} // namespace tessorin_tool
