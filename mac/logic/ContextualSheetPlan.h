#pragma once

// The contextual actions sheet: its buttons, built from the panel's presentation, and what the
// sheet's answer leads to.

#include "mac/logic/ProductAlertContent.h"
#include "panel/ContextualActions.h"

#include <optional>
#include <string>
#include <vector>

namespace tonvik {
class ReaperProbePanel;
}

namespace tonvik::mac {

inline constexpr std::string_view kReturnKeyEquivalent = "\r";
inline constexpr std::string_view kEscapeKeyEquivalent = "\033";

struct ContextualSheetButton {
    std::string title; // the label, then a line feed and the detail when there is one
    bool enabled = false;
    std::string toolTip;       // the disabled reason; empty for none
    std::string keyEquivalent; // Return for the default command, Esc for Back, else empty

    bool operator==(const ContextualSheetButton&) const = default;
};

struct ContextualSheetPlan {
    std::string messageText;
    std::string informativeText;
    std::vector<ContextualSheetButton> buttons; // in row order

    bool operator==(const ContextualSheetPlan&) const = default;
};

// None when the presentation offers no sheet now.
std::optional<ContextualSheetPlan>
contextualSheetPlan(const ContextualActionsPresentation& presentation);

// Whether keeping the preview (9) or the winner (11) would replace target automation, and the
// panel's text saying which.
struct ReplaceAutomationQuestions {
    bool previewRequired = false;
    std::string previewDetail;
    bool winnerRequired = false;
    std::string winnerDetail;

    bool operator==(const ReplaceAutomationQuestions&) const = default;
};

ReplaceAutomationQuestions replaceAutomationQuestions(const ReaperProbePanel& panel);

enum class ContextualSheetStep : std::int32_t {
    // dispatchContextualAction(command, the sheet's context key, false), then finish the sheet.
    dispatch = 0,
    // Show replaceAlert as a sheet: "Replace" dispatches with true and finishes the sheet; any
    // other answer clears the open flag and shows the contextual sheet again, built afresh.
    confirmReplace = 1,
    // dismissAutomaticContextualAction(automaticKey) when there is one, then finish the sheet.
    dismiss = 2,
};

struct ContextualSheetCompletion {
    ContextualSheetStep step = ContextualSheetStep::dismiss;
    ContextualActionCommand command = ContextualActionCommand::back;
    std::optional<ProductAlertContent> replaceAlert;
    std::optional<std::string> automaticKey;

    bool operator==(const ContextualSheetCompletion&) const = default;
};

// The sheet's answer, for the presentation copied when it opened: an answer less 1000 that is a
// row's index and a command above Continue audition (1) runs the command; anything else declines.
ContextualSheetCompletion
contextualSheetCompletion(const ContextualActionsPresentation& presentation, long answer,
                          const ReplaceAutomationQuestions& questions);

} // namespace tonvik::mac
