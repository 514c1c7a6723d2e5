#include "support/syslog_capture.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace tessorin_test {

namespace {

std::mutex lock;
bool capturing = false;
std::vector<LogEntry> recorded;

} // namespace

std::ostream &operator<<(std::ostream &out, const LogEntry &entry) {
    return out << "{priority " << entry.priority << ", \"" << entry.message << "\"}";
}

SyslogCapture::SyslogCapture() {
    std::lock_guard<std::mutex> guard(lock);
    recorded.clear();
    capturing = true;
}

SyslogCapture::~SyslogCapture() {
    std::lock_guard<std::mutex> guard(lock);
    capturing = false;
}

std::vector<LogEntry> SyslogCapture::entries() const {
    std::lock_guard<std::mutex> guard(lock);
    return recorded;
}

void SyslogCapture::clear() {
    std::lock_guard<std::mutex> guard(lock);
    recorded.clear();
}

} // namespace tessorin_test

// Formats the message as syslog would and keeps it; nothing reaches the real log.
extern "C" __attribute__((format(printf, 2, 3))) void __wrap_syslog(int priority,
                                                                   const char *format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    std::string message(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    std::vsnprintf(message.data(), message.size() + 1, format, again);
    va_end(again);
    va_end(args);

    std::lock_guard<std::mutex> guard(tessorin_test::lock);
    if (tessorin_test::capturing) {
        tessorin_test::recorded.push_back({priority, message});
    }
}
