/*
 * Turns a result code into its log line or its plain meaning through one table indexed by the
 * negated code, so the order of the rows matters and the next code, -7, would need its row at the
 * end.
 */
#include "folder/overlay_folder.h"

namespace tsr {

namespace {

struct ResultText {
    const char *log_message;
    const char *meaning;
};

// Results 0, -1, ..., -6.
constexpr ResultText kResults[] = {
    {"", "overlay ready"},
    {"Could not find the overlay\n", "could not find the overlay folder"},
    {"Could not give the palette a name\n", "could not give the palette a name"},
    {"Could not find the bitmap\n", "could not give the bitmap a name"},
    {"Could not give the overlay a name\n", "could not give the overlay a name"},
    {"Could not scale the overlay\n", "could not scale the overlay"},
    {"Could not save the overlay\n", "could not save the overlay"},
};

// Result -4 picks row 4; 1 and -7 fall outside the seven rows and give null, which both callers
// pass on.
const ResultText *text_of(int result) noexcept {
    constexpr int kCount = static_cast<int>(sizeof kResults / sizeof kResults[0]);
    return result <= 0 && result > -kCount ? &kResults[-result] : nullptr;
}

} // namespace

const char *result_log_message(int result) noexcept {
    const ResultText *text = text_of(result);
    return text == nullptr ? nullptr : text->log_message;
}

const char *result_meaning(int result) noexcept {
    const ResultText *text = text_of(result);
    return text == nullptr ? nullptr : text->meaning;
}

} // namespace tsr
