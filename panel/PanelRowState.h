#pragma once

// The panel's state of the target rows: their presentation, the rows to reveal, the running
// drag, a hide waiting for confirmation, the pill suggestions and the automation policy new
// rows take.

#include "model/TargetKind.h"
#include "panel/SuggestedRowEdit.h"
#include "rows/AdjustTargetRowPresentation.h"
#include "rows/TargetRowSnapshot.h"

#include <optional>
#include <string>
#include <vector>

namespace tonvik {

// A hide of targets that vary in the prepared candidates, waiting for confirmation.
struct PendingPreparedTargetHide {
    std::vector<std::string> rowIds;
    bool clearing = false;
};

struct PanelRowState {
    AdjustTargetRowPresentation presentation;
    std::vector<std::string> revealIds;
    // The dragged row and handle.
    std::string gestureTargetId;
    std::optional<ContinuousTargetGesture> gestureKind;
    // A drag's start could not be restored: new work waits until it is.
    bool gestureRestorePending = false;
    std::optional<PendingPreparedTargetHide> pendingTargetHide;
    std::string preparedTargetHideDetail;
    SuggestedRowEdits suggestedEdits;
    AutomationTargetPolicy automationPolicy = AutomationTargetPolicy::excludeAutomated;
};

} // namespace tonvik
