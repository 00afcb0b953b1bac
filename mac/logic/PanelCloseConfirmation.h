#pragma once

// Whether the panel window may close: without a live preview the run is ended first; with one,
// the user chooses what becomes of the preview.

#include "mac/logic/ProductAlertContent.h"
#include "panel/PreviewActions.h"

namespace tonvik {
class ReaperProbePanel;
}

namespace tonvik::mac {

// "Temporary live candidate active" with its four buttons.
ProductAlertContent panelCloseConfirmationAlert();

// The close alert's answer; Cancel and any answer that names no button give cancel.
CandidatePreviewCloseDecision panelCloseDecision(long answer);

// The window delegate's answer to a close: without a live preview, whether the run was ended
// (or there was none); with one, the close alert decides, and "Apply Preview & Close" asks the
// Replace alert first when the panel needs it. True when the window may close.
bool panelWindowShouldClose(ReaperProbePanel& panel, const ProductAlertRunner& runAlert);

} // namespace tonvik::mac
