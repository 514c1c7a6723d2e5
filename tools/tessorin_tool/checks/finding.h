// One finding about a file of an overlay folder: how serious it is, which file, and what a
// request does with that file and why.
#ifndef TESSORIN_TOOL_FINDING_H
#define TESSORIN_TOOL_FINDING_H

#include "tessorin_tool/folder/file_status.h"

#include <optional>
#include <string>

namespace tessorin_tool {

enum class Severity {
    ok,      // as it should be
    note,    // worth knowing, nothing wrong
    warning, // requests work, but probably not as the author meant
    error,   // requests fail, or serve an overlay that is wrong
};

struct Finding {
    Severity severity;
    std::string file; // the path, as given
    std::string text;
    // A broken or stale overlay file or a leftover temporary, as it was examined.
    std::optional<FileStatus> removable = std::nullopt;
};

// "error    DIR/bmp: ...", the line that check and render print.
std::string format_finding(const Finding &finding);

} // namespace tessorin_tool

#endif
