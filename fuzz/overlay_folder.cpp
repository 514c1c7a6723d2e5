#include "overlay_folder.h"

#include "support/scoped_env.h"

#include <algorithm>
#include <climits>
#include <string>
#include <sys/stat.h>

namespace tessorin_fuzz {

namespace {

// What a fresh temporary folder adds to the path of the folder it is made in.
constexpr std::size_t kTempSuffix = sizeof "/tessorin-test-XXXXXX" - 1;

// Nests folders under `parent` until the path is `length` bytes long; each level adds "/"
// and a name of 1 to NAME_MAX bytes, and no level may leave just 1 byte for the next one.
std::string nest_folders(std::string parent, std::size_t length) {
    while (parent.size() < length) {
        const std::size_t room = length - parent.size() - 1;
        std::size_t name = std::min<std::size_t>(NAME_MAX, room);
        if (room - name == 1) {
            --name;
        }
        parent += "/" + std::string(name, 'd');
        mkdir(parent.c_str(), 0755);
    }
    return parent;
}

} // namespace

OverlayFolder::OverlayFolder(std::size_t length) {
    // One base for the whole process: the environment keeps every value TMPDIR was given,
    // so a base of its own for each input would grow the process by one string per input.
    static const tessorin_test::TempDir base;
    const std::size_t shortest = base.path().size() + kTempSuffix;
    const std::string parent =
        length >= shortest + 2 ? nest_folders(base.path(), length - kTempSuffix) : base.path();
    const tessorin_test::ScopedEnv temp_base("TMPDIR", parent.c_str());
    folder_.emplace();
}

} // namespace tessorin_fuzz
