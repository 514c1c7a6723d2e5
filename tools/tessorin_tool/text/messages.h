// What the tool says beside its results: warnings and notes on standard error, progress
// on standard output, each as loud as -q or -v asks.
#ifndef TESSORIN_TOOL_MESSAGES_H
#define TESSORIN_TOOL_MESSAGES_H

#include <ostream>
#include <string>

namespace tessorin_tool {

// -q: results and errors only; -v: also each file read or written.
enum class Verbosity { quiet, normal, verbose };

void set_verbosity(Verbosity verbosity);
bool quiet();

// "tessorin-tool: warning: TEXT" and "tessorin-tool: note: TEXT" on standard error, unless
// quiet.
void warn(const std::string &text);
void note(const std::string &text);
// A file the command reads or writes, on standard error with -v.
void trace(const std::string &what, const std::string &path);

// Standard output for lines that say what a command did (not its results); a stream that
// drops them when quiet.
std::ostream &progress();

} // namespace tessorin_tool

#endif
