/*
 * Takes the focus warning from window state to panel action in separate steps. State is gathered,
 * a warning chosen, its alert built and the answer translated without changing the panel; only the
 * last step calls the panel's handlers. The caller runs the alert in between and reports
 * afterwards whether the delegate is still attached. The answer must be translated with the same
 * warning that was shown, since its buttons are what the number is matched against.
 */
#include "mac/logic/PanelFocusCheck.h"

#include "mac/logic/ReplaceAutomationConfirmation.h"
#include "panel/ReaperProbePanel.h"

namespace tonvik::mac {

PanelFocusCheckState panelFocusCheckState(const ReaperProbePanel* panel,
                                          const PanelFocusWindowState& window) {
    // The panel flags stay false here, and panelFocusWarning answers none for a detached state.
    if (panel == nullptr) {
        return {.attached = false, .window = window};
    }
    return {.attached = true,
            .window = window,
            .warningRequired = panel->activeStateFocusWarningRequired(),
            .previewActive = panel->probeCandidateActive()};
}

PanelFocusWarning panelFocusWarning(const PanelFocusCheckState& state) {
    const PanelFocusWindowState& window = state.window;
    if (!state.attached || !window.windowVisible || window.modalWindowShown ||
        window.sheetAttached || !state.warningRequired) {
        return PanelFocusWarning::none;
    }
    // Switching to another application gives no key window, so it does not warn; only a window
    // outside the panel's own does.
    if (window.keyWindow != PanelKeyWindow::other) {
        return PanelFocusWarning::none;
    }
    // A live preview takes precedence, so its alert is the one shown whenever a candidate is
    // active.
    return state.previewActive ? PanelFocusWarning::preview : PanelFocusWarning::audition;
}

// Titles stand in the order of the decision values, from 0, because panelFocusAnswer casts the
// button index directly.
ProductAlertContent panelFocusWarningAlert(PanelFocusWarning warning) {
    switch (warning) {
    case PanelFocusWarning::audition:
        return {"Audition remains active",
                "",
                {"Keep Audition Active", "Stop Audition & Restore Live Output",
                 "Discard Run & Restore Live Output"}};
    case PanelFocusWarning::preview:
        return {"Live Preview remains active",
                "",
                {"Keep Preview Active", "Restore Baseline", "Apply Preview Candidate"}};
    case PanelFocusWarning::none:
        break;
    }
    return {};
}

PanelFocusAnswer panelFocusAnswer(PanelFocusWarning warning, long answer, bool attachedAfterAlert) {
    // The empty answer carries no decision and leaves refreshView false, so nothing is asked of a
    // panel that is gone.
    if (!attachedAfterAlert) {
        return {};
    }
    PanelFocusAnswer result{.refreshView = true};
    const std::optional<std::size_t> button =
        alertButtonIndex(panelFocusWarningAlert(warning), answer);
    if (!button) {
        return result;
    }
    // No offset is added, unlike in the close alert: "Restore Baseline", index 1, is preview
    // decision 1.
    const auto decision = static_cast<std::int32_t>(*button);
    if (warning == PanelFocusWarning::audition) {
        result.audition = static_cast<AuditionFocusDecision>(decision);
    } else if (warning == PanelFocusWarning::preview) {
        result.preview = static_cast<PreviewFocusDecision>(decision);
    }
    return result;
}

void performPanelFocusAnswer(ReaperProbePanel& panel, const PanelFocusAnswer& answer,
                             const ProductAlertRunner& runAlert) {
    if (answer.audition) {
        panel.handleAuditionFocusDecision(*answer.audition);
        return;
    }
    if (!answer.preview) {
        return;
    }
    // Keeping or restoring replaces no automation, so these go straight through with the
    // confirmation false.
    if (*answer.preview != PreviewFocusDecision::applyPreviewCandidate) {
        panel.handlePreviewFocusDecision(*answer.preview, false);
        return;
    }
    // A declined replacement returns before the handler is called, whereas the close path passes
    // the refusal on. Past this point the replacement is either confirmed or not required, hence
    // the true below.
    if (panel.previewCandidateRequiresReplaceAutomationConfirmation() &&
        !replaceAutomationConfirmed(
            runAlert(replaceAutomationAlert(panel.previewCandidateReplaceAutomationDetail())))) {
        return;
    }
    panel.handlePreviewFocusDecision(PreviewFocusDecision::applyPreviewCandidate, true);
}

} // namespace tonvik::mac
