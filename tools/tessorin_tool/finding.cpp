/*
 * Formats a finding as one line of severity, file and text, passing the last two through
 * terminal_safe.
 */
#include "finding.h"

#include "terminal_text.h"

namespace tessorin_tool {

namespace {

// Labels are padded to eight characters so that file names line up in a list of findings.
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
    return label(finding.severity) + (" " + terminal_safe(finding.file)) + ": " +
           terminal_safe(finding.text);
}

} // namespace tessorin_tool
