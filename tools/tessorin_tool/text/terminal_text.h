// Text from outside the tool, file names and file contents, made safe for a terminal: a
// name of a hostile folder could otherwise move the cursor, clear the screen, set the
// window's title or forge a line of the tool's own output.
#ifndef TESSORIN_TOOL_TERMINAL_TEXT_H
#define TESSORIN_TOOL_TERMINAL_TEXT_H

#include <string>
#include <string_view>

namespace tessorin_tool {

// `text` with every control character (C0, DEL and C1) and every byte that is not part of
// valid UTF-8 shown as an escape: \n, \r, \t, \\ and \xNN for the others; the characters
// that break lines or reorder text without showing (U+2028, U+2029, U+200B to U+200F,
// U+202A to U+202E, U+2066 to U+2069, U+FEFF) as \uXXXX. Other printable text, UTF-8
// included, stays as it is.
std::string terminal_safe(std::string_view text);

} // namespace tessorin_tool

#endif
