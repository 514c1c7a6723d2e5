#include "finding.h"

namespace tessorin_tool {

namespace {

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
    return label(finding.severity) + (" " + finding.file) + ": " + finding.text;
}

} // namespace tessorin_tool
