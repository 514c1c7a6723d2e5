/*
 * Writes the bytes to a ".tmp" sibling, then renames it over the destination; a failure at either
 * step removes the sibling and throws with the system's reason.
 */
#include "file_io.h"

#include "tool_error.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tessorin_tool {

namespace {

bool write_all(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Saved because fclose may change errno. The close is checked too, since buffered bytes may
    // reach the disk only then.
    const int error = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written) {
        errno = error;
    }
    return written && closed;
}

} // namespace

void write_bytes(const std::string &path, const std::vector<uint8_t> &bytes) {
    const std::string temporary = path + ".tmp";
    if (!write_all(temporary, bytes) || std::rename(temporary.c_str(), path.c_str()) != 0) {
        // Saved before remove, which can overwrite errno.
        const int error = errno;
        std::remove(temporary.c_str());
        throw file_error(path, std::string("cannot write: ") + std::strerror(error));
    }
}

} // namespace tessorin_tool
