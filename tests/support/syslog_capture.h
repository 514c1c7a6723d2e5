// The system log as the library writes it, for tests linked with WRAP syslog: each call is
// formatted and recorded instead of being sent to the log.
#ifndef TESSORIN_TESTS_SUPPORT_SYSLOG_CAPTURE_H
#define TESSORIN_TESTS_SUPPORT_SYSLOG_CAPTURE_H

#include <ostream>
#include <string>
#include <vector>

namespace tessorin_test {

struct LogEntry {
    int priority;
    std::string message;
    bool operator==(const LogEntry &) const = default;
};

std::ostream &operator<<(std::ostream &out, const LogEntry &entry);

// Records the library's syslog calls made while it is alive; one capture at a time.
class SyslogCapture {
  public:
    SyslogCapture();
    ~SyslogCapture();
    SyslogCapture(const SyslogCapture &) = delete;
    SyslogCapture &operator=(const SyslogCapture &) = delete;

    std::vector<LogEntry> entries() const;
    void clear();
};

} // namespace tessorin_test

#endif
