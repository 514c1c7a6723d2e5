// A fresh overlay folder for one input, whose path can be made as long as the input asks,
// up to the longest path a folder can have, so that the names formed in it may not fit.
#ifndef TESSORIN_FUZZ_OVERLAY_FOLDER_H
#define TESSORIN_FUZZ_OVERLAY_FOLDER_H

#include "support/temp_dir.h"

#include <cstddef>
#include <optional>
#include <string>

namespace tessorin_fuzz {

class OverlayFolder {
  public:
    // A path of `length` bytes where that is longer than a fresh temporary folder's path
    // (nested folders make up the rest); otherwise as short as a fresh folder can be.
    explicit OverlayFolder(std::size_t length);
    ~OverlayFolder();
    OverlayFolder(const OverlayFolder &) = delete;
    OverlayFolder &operator=(const OverlayFolder &) = delete;

    const tessorin_test::TempDir &dir() const { return *folder_; }

  private:
    std::optional<tessorin_test::TempDir> folder_;
    std::string nesting_; // the outermost of the nested folders, if any
};

} // namespace tessorin_fuzz

#endif
