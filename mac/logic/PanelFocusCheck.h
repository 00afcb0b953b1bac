#pragma once

// The warning shown when the panel loses key status to another window of REAPER while an
// audition or a live preview keeps the project changed, and what each of its answers does.

#include "mac/logic/ProductAlertContent.h"
#include "panel/PreviewActions.h"

#include <cstdint>
#include <optional>

namespace tonvik {
class ReaperProbePanel;
}

namespace tonvik::mac {

// The application's key window once the panel window resigned key.
enum class PanelKeyWindow : std::int32_t {
    none = 0,          // another application is active
    panelWindow = 1,   // the panel window itself
    panelDelegate = 2, // a window whose delegate is a panel window delegate
    other = 3,         // any other window, REAPER's main window for instance
};

// What the delegate reads of AppKit when the deferred check runs.
struct PanelFocusWindowState {
    bool windowVisible = false;
    bool modalWindowShown = false; // the application runs a modal window
    bool sheetAttached = false;    // the panel window has a sheet attached
    PanelKeyWindow keyWindow = PanelKeyWindow::none;

    bool operator==(const PanelFocusWindowState&) const = default;
};

struct PanelFocusCheckState {
    bool attached = false; // the delegate still has its panel
    PanelFocusWindowState window;
    bool warningRequired = false; // the panel's activeStateFocusWarningRequired()
    bool previewActive = false;   // the panel's probeCandidateActive()

    bool operator==(const PanelFocusCheckState&) const = default;
};

// The state for a delegate's panel; a null panel is a detached delegate.
PanelFocusCheckState panelFocusCheckState(const ReaperProbePanel* panel,
                                          const PanelFocusWindowState& window);

enum class PanelFocusWarning : std::int32_t { none = 0, audition = 1, preview = 2 };

PanelFocusWarning panelFocusWarning(const PanelFocusCheckState& state);

// The warning's alert: message text only and three buttons; none gives an empty alert.
ProductAlertContent panelFocusWarningAlert(PanelFocusWarning warning);

// What follows the warning's answer. An applied preview candidate asks the Replace alert first
// when the panel needs it (performPanelFocusAnswer does).
struct PanelFocusAnswer {
    std::optional<AuditionFocusDecision> audition;
    std::optional<PreviewFocusDecision> preview;
    bool refreshView = false; // false only when the delegate was detached while the alert ran

    bool operator==(const PanelFocusAnswer&) const = default;
};

PanelFocusAnswer panelFocusAnswer(PanelFocusWarning warning, long answer, bool attachedAfterAlert);

// Hands the answer's decision to the panel. Applying the previewed candidate first asks
// "Replace target automation?" when the panel needs the confirmation; anything but "Replace"
// there makes no decision.
void performPanelFocusAnswer(ReaperProbePanel& panel, const PanelFocusAnswer& answer,
                             const ProductAlertRunner& runAlert);

} // namespace tonvik::mac
