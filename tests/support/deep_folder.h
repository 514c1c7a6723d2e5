// Folders nested so deep that a path reaches PATH_MAX, for names at the limit of their
// buffers.
#ifndef TESSORIN_TESTS_SUPPORT_DEEP_FOLDER_H
#define TESSORIN_TESTS_SUPPORT_DEEP_FOLDER_H

#include <cstddef>
#include <string>

namespace tessorin_test {

// Creates folders below the existing folder `base`, one level at a time relative to the
// one above (mkdirat), so that the deepest has a path of exactly `length` characters
// (longer than base by at least 2); returns that path.
std::string make_deep_folder(const std::string &base, std::size_t length);

} // namespace tessorin_test

#endif
