// Overlay folders for the tests of check and render: a small bitmap with a grey key and
// the overlay files that the tool's render builds from them.
#ifndef TESSORIN_TESTS_TOOLS_FOLDER_FIXTURE_H
#define TESSORIN_TESTS_TOOLS_FOLDER_FIXTURE_H

#include "support/bmp_file.h"

#include <string>
#include <vector>

namespace tessorin_test {

// 12 x 8 pixels, the display's maximum resolution in these folders. Its first three
// pixels have the colours 808080, ff00ff and ff000f, which the keys of the tests name.
Picture folder_picture();

// Writes `folder`/bmp from folder_picture(), `folder`/pal "808080", and renders the
// overlay files for `targets` ("12x8", ...) of the maximum 12 x 8.
void make_overlay_folder(const std::string &folder, const std::vector<std::string> &targets);

// Sets the modification time of `path` `seconds` from now, so that the order of files'
// times does not depend on the clock's resolution.
void set_modified(const std::string &path, int seconds);

} // namespace tessorin_test

#endif
