#include "panel/ReaperProbePanel.h"

namespace tonvik {

bool ReaperProbePanel::endListenRun() {
    if (!prepareListenCommand(false) || switchBlocked_) {
        return false;
    }
    if (runCoordinator_->cancelRun().status != ListenRunCommandStatus::applied) {
        return false;
    }
    selectedMode_ = 0;
    blindReviewVisible_ = false;
    contextualPreparationFlags_ = {};
    return true;
}

bool ReaperProbePanel::auditionRoutingHandoffActive() const { return runSnapshot().outputActive; }

} // namespace tonvik
