#include "overlay_folder.h"

#include "support/deep_folder.h"
#include "support/scoped_env.h"

#include <filesystem>

namespace tessorin_fuzz {

namespace {

// What a fresh temporary folder adds to the path of the folder it is made in.
constexpr std::size_t kTempSuffix = sizeof "/tessorin-test-XXXXXX" - 1;

// One base for the whole process, so that the nested folders, and with them the values
// that TMPDIR takes, depend on the length alone: the environment keeps every value it was
// given, and a base of its own for each input would grow the process by one per input.
const tessorin_test::TempDir &base() {
    static const tessorin_test::TempDir folder;
    return folder;
}

} // namespace

OverlayFolder::OverlayFolder(std::size_t length) {
    const std::string &outer = base().path();
    std::string parent = outer;
    if (length >= outer.size() + kTempSuffix + 2) {
        parent = tessorin_test::make_deep_folder(outer, length - kTempSuffix);
        nesting_ = parent.substr(0, parent.find('/', outer.size() + 1));
    }
    const tessorin_test::ScopedEnv temp_base("TMPDIR", parent.c_str());
    folder_.emplace();
}

OverlayFolder::~OverlayFolder() {
    folder_.reset();
    if (!nesting_.empty()) {
        std::filesystem::remove_all(nesting_);
    }
}

} // namespace tessorin_fuzz
