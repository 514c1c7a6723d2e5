/*
 * Filters side messages by one shared verbosity, so set_verbosity affects only the calls made
 * after it.
 */
#include "tessorin_tool/text/messages.h"

#include "tessorin_tool/text/terminal_text.h"

#include <iostream>
#include <set>

namespace tessorin_tool {

namespace {

Verbosity current = Verbosity::normal;

void say(const char *kind, const std::string &text) {
    std::cout.flush(); // keeps the two streams in order on a shared terminal
    // Only `text` is escaped, so a newline in it prints as \n and the message stays on one line;
    // `kind` must be a plain literal.
    std::cerr << "tessorin-tool: " << kind << terminal_safe(text) << "\n";
}

} // namespace

void set_verbosity(Verbosity verbosity) {
    current = verbosity;
}

bool quiet() {
    return current == Verbosity::quiet;
}

void warn(const std::string &text) {
    if (!quiet()) {
        say("warning: ", text);
    }
}

void note(const std::string &text) {
    if (!quiet()) {
        say("note: ", text);
    }
}

void trace(const std::string &what, const std::string &path) {
    static std::set<std::string> said;
    // The verbosity is tested first, so a pair is remembered only once it is really printed; a
    // repeat makes insert return false.
    if (current == Verbosity::verbose && said.insert(what + " " + path).second) {
        say("", what + " " + path);
    }
}

std::string counted(uint64_t count, const std::string &thing) {
    return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

std::ostream &progress() {
    // A stream without a buffer starts with badbit set, so whatever is written to it is dropped;
    // static keeps the returned reference valid.
    static std::ostream discard(nullptr);
    return quiet() ? discard : std::cout;
}

} // namespace tessorin_tool
