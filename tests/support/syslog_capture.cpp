/*
 * Turns each wrapped syslog call into a LogEntry in one log shared by the whole process, which a
 * SyslogCapture starts on construction, reads on request and stops on destruction.
 */
#include "support/syslog_capture.h"

#include "support/call_log.h"

#include <cstdarg>
#include <cstdio>

namespace tessorin_test {

namespace {

CallLog<LogEntry> recorded;

} // namespace

std::ostream &operator<<(std::ostream &out, const LogEntry &entry) {
    return out << "{priority " << entry.priority << ", \"" << entry.message << "\"}";
}

SyslogCapture::SyslogCapture() {
    recorded.start();
}

SyslogCapture::~SyslogCapture() {
    recorded.stop();
}

std::vector<LogEntry> SyslogCapture::entries() const {
    return recorded.entries();
}

void SyslogCapture::clear() {
    recorded.clear();
}

} // namespace tessorin_test

// Formats the message as syslog would and keeps it; nothing reaches the real log.
extern "C" __attribute__((format(printf, 2, 3))) void __wrap_syslog(int priority,
                                                                    const char *format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring pass below uses up args, so the pass that writes needs its own copy.
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    std::string message(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    // For "abc" the length is 3 and the size passed is 4: the final null lands on the string's own
    // terminator.
    std::vsnprintf(message.data(), message.size() + 1, format, again);
    va_end(again);
    va_end(args);

    tessorin_test::recorded.record({priority, message});
}
