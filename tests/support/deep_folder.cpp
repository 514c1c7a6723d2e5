/*
 * Nests folders until the path has the exact length asked for, keeping only the innermost folder
 * open, so that mkdirat and openat each get one short name and the growing path never has to fit
 * into a single call.
 */
#include "support/deep_folder.h"

#include <algorithm>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace tessorin_test {

std::string make_deep_folder(const std::string &base, std::size_t length) {
    constexpr std::size_t kFolderName = 200;
    // Checked first because the subtraction below is unsigned and would wrap for a length shorter
    // than the base.
    if (length < base.size() + 2) {
        throw std::invalid_argument("a deep folder must be longer than its base");
    }
    std::string path = base;
    int above = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::size_t left = length - base.size(); // for "/folder" parts
    while (above >= 0 && left > 0) {
        std::size_t take = std::min(kFolderName, left - 1);
        // With 202 characters left, a name of 200 would leave 1; a name of 199 leaves 2, just
        // enough for "/d".
        if (left - (take + 1) == 1) {
            --take; // a remainder of one character cannot hold "/" and a name
        }
        const std::string name(take, 'd');
        const int below = mkdirat(above, name.c_str(), 0755) == 0
                              ? openat(above, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                              : -1;
        close(above);
        above = below;
        path.append(1, '/').append(name);
        left -= take + 1;
    }
    if (above < 0) {
        throw std::runtime_error("cannot create a folder of " + std::to_string(path.size()) +
                                 " characters");
    }
    close(above);
    return path;
}

} // namespace tessorin_test
