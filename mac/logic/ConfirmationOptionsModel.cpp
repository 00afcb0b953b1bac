/*
 * Turns the selected pop-up index into a style, times the Preview button's pulse and decides
 * whether a click closes the sheet. The preview and Apply both go through confirmationStyleAt, so
 * an index that is out of range acts as the standard style in either.
 */
#include "mac/logic/ConfirmationOptionsModel.h"

#include "mac/logic/DecisionAcknowledgement.h"
#include "mac/logic/DecisionFlashLook.h"
#include "panel/ReaperProbePanel.h"

namespace tonvik::mac {

DecisionConfirmationStyle confirmationStyleAt(long index) {
    if (index < 0 || index >= static_cast<long>(kConfirmationStyleTitles.size())) {
        return DecisionConfirmationStyle::standard;
    }
    // The cast relies on the enumerators being numbered from 0 in the order of the titles.
    return static_cast<DecisionConfirmationStyle>(index);
}

ConfirmationPreviewFrame confirmationPreviewFrame(long selectedIndex, double elapsedSeconds) {
    if (elapsedSeconds >= decisionFlashDurationSeconds(confirmationStyleAt(selectedIndex))) {
        return {.ended = true};
    }
    // A flashbang preview outlasts the pulse: at 0.0715 s the pulse is 0.5, at 0.18 s it is 0 and
    // the button is up, though the preview has not ended.
    const bool pressed = 0 <= elapsedSeconds && elapsedSeconds < kDecisionAcknowledgementSeconds;
    return {.ended = false,
            .pressed = pressed,
            .pulse = pressed ? 1.0 - elapsedSeconds / kDecisionAcknowledgementSeconds : 0.0};
}

ConfirmationOptionsClosing closeConfirmationOptions(ReaperProbePanel& panel, long tag,
                                                    long selectedIndex) {
    // The tag is tested first, so Cancel never reaches the panel; any tag other than 1 closes the
    // sheet the same way.
    if (tag == 1 && !panel.setDecisionConfirmationStyle(confirmationStyleAt(selectedIndex))) {
        return {.endSheet = false, .detail = std::string(kConfirmationSaveFailure)};
    }
    return {.endSheet = true, .detail = {}};
}

} // namespace tonvik::mac
