#include "panel/ReaperProbePanel.h"

namespace tonvik {

bool ReaperProbePanel::adjustTargetRowGestureActive() const {
    return rowCommands_->continuousGestureActive() || rowCommands_->discreteGestureActive();
}

bool ReaperProbePanel::refreshProjectTargetBrowser() {
    if (selectedMode_ != 0) {
        return false;
    }
    HostAdapter& host = *hostAdapter_;
    const std::uint64_t project = host.currentProjectIdentity();
    const std::optional<std::uint64_t> revision = host.projectTargetBrowserRevision();
    if (revision && targetBrowserRevision_ == revision && targetBrowserProject_ == project) {
        targetBrowser_.refreshSelection(adjustTargets_);
        return true;
    }
    // Without a host revision the next refresh rebuilds again.
    targetBrowser_.refresh(host.enumerateProjectTargetBrowser(), adjustTargets_);
    targetBrowserRevision_ = revision;
    targetBrowserProject_ = project;
    return true;
}

} // namespace tonvik
