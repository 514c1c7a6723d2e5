// Whole files written at once, with failures reported as ToolError naming the file.
#ifndef TESSORIN_TOOL_FILE_IO_H
#define TESSORIN_TOOL_FILE_IO_H

#include <cstdint>
#include <string>
#include <vector>

namespace tessorin_tool {

// Replaces `path` with `bytes`: written under a temporary name beside it and renamed, so
// that a failed write leaves the old file (and the cache built from it) untouched.
void write_bytes(const std::string &path, const std::vector<uint8_t> &bytes);

} // namespace tessorin_tool

#endif
