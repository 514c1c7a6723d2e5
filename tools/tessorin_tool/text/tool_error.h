// Failures the tool reports as one line on stderr instead of crashing.
#ifndef TESSORIN_TOOL_TOOL_ERROR_H
#define TESSORIN_TOOL_TOOL_ERROR_H

#include <stdexcept>
#include <string>

namespace tessorin_tool {

// Bad input or a failed operation; the message names the file (or option) and the fault.
class ToolError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A command line that cannot be understood; reported with a pointer to --help.
class UsageError : public ToolError {
  public:
    using ToolError::ToolError;
};

// "SUBJECT: FAULT", the form of every error the tool reports, with the fault apart for a
// caller that reports it as a finding about SUBJECT.
class FileError : public ToolError {
  public:
    FileError(const std::string &subject, const std::string &fault)
        : ToolError(subject + ": " + fault), fault_(fault) {}
    const std::string &fault() const { return fault_; }

  private:
    std::string fault_;
};

inline FileError file_error(const std::string &subject, const std::string &fault) {
    return FileError(subject, fault);
}

} // namespace tessorin_tool

#endif
