// What the tool says beside its results: warnings and notes on standard error, progress
// on standard output, each as loud as -q or -v asks.
#ifndef TESSORIN_TOOL_MESSAGES_H
#define TESSORIN_TOOL_MESSAGES_H

#include <cstdint>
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
// A file the command reads or writes, "tessorin-tool: WHAT PATH" on standard error with
// -v, once for each WHAT and PATH however often the command comes back to it.
void trace(const std::string &what, const std::string &path);

// "1 pixel", "2 pixels": COUNT and THING, with an "s" unless COUNT is 1.
std::string counted(uint64_t count, const std::string &thing);

// Standard output for lines that say what a command did (not its results); a stream that
// drops them when quiet.
std::ostream &progress();

} // namespace tessorin_tool

#endif
