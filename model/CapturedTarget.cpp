/*
 * Builds a row's title piece by piece from the target's names and its state or value, and adds the
 * control detail unless the row is excluded.
 */
#include "model/CapturedTarget.h"

namespace tonvik {

namespace {

// Joins with the separator only when both sides have text.
void appendJoined(std::string& text, std::string_view separator, std::string_view part) {
    // Looks at the text alone: a caller must skip an empty part, or the separator would be left
    // dangling.
    if (!text.empty()) {
        text += separator;
    }
    text += part;
}

} // namespace

TargetRowDisplayText targetRowDisplay(const CapturedTarget& target, bool automatedAndExcluded,
                                      const std::optional<std::string>& valueText) {
    TargetRowDisplayText display;
    display.title = target.trackName;
    if (!target.controlName.empty()) {
        appendJoined(display.title, " - ", target.controlName);
    }
    if (automatedAndExcluded) {
        appendJoined(display.title, " ", "automated, excluded");
        // Returns early, so an excluded row shows neither value nor detail.
        return display;
    }
    if (valueText && !valueText->empty()) {
        appendJoined(display.title, " ", *valueText);
    }
    display.detail = target.controlDetail;
    return display;
}

} // namespace tonvik
