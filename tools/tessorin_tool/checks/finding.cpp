/*
 * Builds the printed form of a finding from its severity, file and text; the last two pass through
 * terminal_safe, since file names may contain control characters.
 */
#include "tessorin_tool/checks/finding.h"

#include "tessorin_tool/text/terminal_text.h"

namespace tessorin_tool {

namespace {

// Labels are padded to eight characters, so paths start in the same column.
const char *label(Severity severity) {
    switch (severity) {
    case Severity::ok:
        return "ok      ";
    case Severity::note:
        return "note    ";
    case Severity::warning:
        return "warning ";
    case Severity::error:
        return "error   ";
    }
    return "";
}

} // namespace

std::string format_finding(const Finding &finding) {
    std::string line = label(finding.severity);
    line.append(" ").append(terminal_safe(finding.file)).append(": ");
    return line.append(terminal_safe(finding.text));
}

} // namespace tessorin_tool
