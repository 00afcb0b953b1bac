// The prior value of a live edit that answered false. The edit gives it back itself where it
// can; when the ground moved under it, or the write back failed, the panel holds that value for
// the owning project and refuses new work until it is back, tried again at each gate and on
// the way back to the source project.

#include "panel/ReaperProbePanel.h"

#include <utility>

namespace tonvik {
namespace {

constexpr const char* kLiveRestoreNeedsSourceProject =
    "The edit was interrupted and could not restore the target value it moved. Return to the "
    "source project to restore it.";
constexpr const char* kLiveRestoreFailed =
    "The edit could not restore the target value it moved; it is tried again before the next "
    "edit.";

} // namespace

bool ReaperProbePanel::holdsPriorValue(const TargetIdentity& identity, double before) {
    const std::optional<double> now = hostAdapter_->getTargetValue(identity);
    if (!now) {
        return false;
    }
    if (*now == before) {
        return true;
    }
    const std::optional<ResolvedTargetValue> expected =
        hostAdapter_->resolveTargetSearchValue(identity, before);
    const std::optional<ResolvedTargetValue> actual =
        hostAdapter_->resolveTargetSearchValue(identity, *now);
    return expected && actual &&
           hostResolvedTargetValuesEqual(*expected, *actual, kRoundingTolerance);
}

bool ReaperProbePanel::writePriorValueBack(const HostAdapter::ControlOperation& operation,
                                           const TargetIdentity& identity, double before) {
    if (!operation.current() || projectLifecycleChangePending_ ||
        hostAdapter_->currentProjectIdentity() != owningProject_) {
        return false;
    }
    if (holdsPriorValue(identity, before) && operation.current()) {
        return true;
    }
    if (!writeLiveTargetValue(operation, identity, before)) {
        return false;
    }
    return holdsPriorValue(identity, before) && operation.current();
}

bool ReaperProbePanel::runLiveEdit(const TargetIdentity& identity,
                                   const std::function<bool()>& edit) {
    const HostAdapter::ControlOperation operation(*hostAdapter_);
    // A section that began in another tab (switched right after the gate) acts on nothing.
    if (operation.projectIdentity() != owningProject_) {
        return false;
    }
    const std::optional<double> before = hostAdapter_->getTargetValue(identity);
    if (!before || !operation.current()) {
        return rejectSearchSetupEdit("Host could not read the current target value");
    }
    if (edit()) {
        return true;
    }
    giveBackOrHoldPriorValue(operation, identity, *before);
    return false;
}

void ReaperProbePanel::giveBackOrHoldPriorValue(const HostAdapter::ControlOperation& operation,
                                                const TargetIdentity& identity, double before) {
    if (writePriorValueBack(operation, identity, before)) {
        return;
    }
    heldLiveRestore_ = HeldLiveRestore{identity, before};
    editStatus_ = hostAdapter_->currentProjectIdentity() == owningProject_
                      ? kLiveRestoreFailed
                      : kLiveRestoreNeedsSourceProject;
}

bool ReaperProbePanel::restoreHeldLiveValue() {
    if (!heldLiveRestore_) {
        return true;
    }
    if (hostAdapter_->currentProjectIdentity() != owningProject_) {
        editStatus_ = kLiveRestoreNeedsSourceProject;
        return false;
    }
    const HostAdapter::ControlOperation operation(*hostAdapter_);
    if (!writePriorValueBack(operation, heldLiveRestore_->identity, heldLiveRestore_->before)) {
        editStatus_ = kLiveRestoreFailed;
        return false;
    }
    heldLiveRestore_.reset();
    editStatus_.clear();
    return true;
}

} // namespace tonvik
