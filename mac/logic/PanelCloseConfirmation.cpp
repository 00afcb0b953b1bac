/*
 * Settles whether a close request goes through. Without a live candidate the listen run is ended
 * and no alert appears. Otherwise the alert's answer is mapped by button position to a decision,
 * and the panel's handling of that decision becomes the reply to the window.
 */
#include "mac/logic/PanelCloseConfirmation.h"

#include "mac/logic/ReplaceAutomationConfirmation.h"
#include "panel/ReaperProbePanel.h"

#include <cstdint>

namespace tonvik::mac {

// The order of the titles is part of panelCloseDecision's mapping: moving or inserting one changes
// what an answer means.
ProductAlertContent panelCloseConfirmationAlert() {
    return {"Temporary live candidate active",
            "Preview cannot remain active after the panel closes.",
            {"Restore & Close", "Apply Preview & Close", "Discard Run & Close", "Cancel"}};
}

CandidatePreviewCloseDecision panelCloseDecision(long answer) {
    const std::optional<std::size_t> button =
        alertButtonIndex(panelCloseConfirmationAlert(), answer);
    // The buttons stand in decision order from Restore (1) to Cancel, which is no decision.
    if (!button || *button >= 3) {
        return CandidatePreviewCloseDecision::cancel;
    }
    // Button indexes start at 0 and decisions at 1, so "Apply Preview & Close", index 1, becomes
    // decision 2.
    return static_cast<CandidatePreviewCloseDecision>(static_cast<std::int32_t>(*button) + 1);
}

bool panelWindowShouldClose(ReaperProbePanel& panel, const ProductAlertRunner& runAlert) {
    if (!panel.probeCandidateActive()) {
        return panel.endListenRun();
    }
    const CandidatePreviewCloseDecision decision =
        panelCloseDecision(runAlert(panelCloseConfirmationAlert()));
    switch (decision) {
    case CandidatePreviewCloseDecision::restoreAndClose:
    case CandidatePreviewCloseDecision::discardRunAndClose:
        // Neither choice applies the candidate, so no Replace alert is run and the confirmation is
        // passed as false.
        return panel.handleCandidatePreviewCloseDecision(decision, false);
    // The Replace alert runs only when the panel asks for it; otherwise the apply counts as
    // confirmed.
    case CandidatePreviewCloseDecision::applyAndClose: {
        // A declined replacement is passed on unconfirmed: the run engine refuses the apply and
        // the window stays open.
        const bool confirmed =
            !panel.previewCandidateRequiresReplaceAutomationConfirmation() ||
            replaceAutomationConfirmed(
                runAlert(replaceAutomationAlert(panel.previewCandidateReplaceAutomationDetail())));
        return panel.handleCandidatePreviewCloseDecision(decision, confirmed);
    }
    case CandidatePreviewCloseDecision::cancel:
        break;
    }
    return false;
}

} // namespace tonvik::mac
