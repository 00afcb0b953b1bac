/*
 * Closing only sends the panel its closed notice, if one is open.
 */
#include "panel/ReaperProbePanelWindowless.h"

#include "panel/ReaperProbePanel.h"

namespace tonvik {

void ReaperProbePanelWindowless::close() {
    if (panel_ != nullptr) {
        panel_->markNativePanelClosed();
    }
}

} // namespace tonvik
