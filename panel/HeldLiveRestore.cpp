/*
 * Runs an edit on a live host value and sees that the earlier value comes back when the edit
 * answers false. runLiveEdit reads the value, runs the edit and hands a failure to giveBackOrHold,
 * which restores at once or fills held_. A later restore call takes held_ up again through the
 * same writePriorValueBack, so both routes obey the same checks. Those checks are repeated around
 * the host calls, so that a result counts only while the operation is still current.
 */
#include "panel/HeldLiveRestore.h"

#include "model/GoneTargetText.h"
#include "model/ResolvedTargetValue.h"
#include "model/TargetCaptureSession.h"
#include "model/TargetResolution.h"
#include "panel/ReaperProbePanelTexts.h"

namespace tonvik {
namespace {

constexpr const char* kLiveRestoreNeedsSourceProject =
    "The edit was interrupted and could not restore the target value it moved. Return to the "
    "source project to restore it.";
constexpr const char* kLiveRestoreFailed =
    "The edit could not restore the target value it moved; it is tried again before the next "
    "edit.";
constexpr const char* kValueUnreadable = "Host could not read the current target value";

} // namespace

bool HeldLiveRestore::writeLiveValue(const HostAdapter::ControlOperation& operation,
                                     const TargetIdentity& identity, double hostValue) {
    if (!operation.current()) {
        return false;
    }
    // The panel's own write is no touch of the user's.
    capture_.ignoreNextProgrammaticTargetChanges();
    return host_.setTargetValue(identity, hostValue);
}

// An unreadable value answers false, as does one the host cannot resolve. Exact equality is tried
// first; otherwise both numbers are resolved by the host and compared within kRoundingTolerance,
// so a value that came back slightly rounded still counts.
bool HeldLiveRestore::holdsPriorValue(const TargetIdentity& identity, double before) {
    const std::optional<double> now = host_.getTargetValue(identity);
    if (!now) {
        return false;
    }
    if (*now == before) {
        return true;
    }
    const std::optional<ResolvedTargetValue> expected =
        host_.resolveTargetSearchValue(identity, before);
    const std::optional<ResolvedTargetValue> actual =
        host_.resolveTargetSearchValue(identity, *now);
    return expected && actual &&
           hostResolvedTargetValuesEqual(*expected, *actual, kRoundingTolerance);
}

bool HeldLiveRestore::writePriorValueBack(const LiveRestoreGround& ground,
                                          const HostAdapter::ControlOperation& operation,
                                          const TargetIdentity& identity, double before) {
    if (!operation.current() || ground.lifecycleChangePending ||
        host_.currentProjectIdentity() != ground.owningProject) {
        return false;
    }
    // Nothing is written when the value already stands, for instance because the edit undid its
    // own change. If the operation lapsed during the read, control falls through and
    // writeLiveValue refuses.
    if (holdsPriorValue(identity, before) && operation.current()) {
        return true;
    }
    if (!writeLiveValue(operation, identity, before)) {
        return false;
    }
    // The value is read back because the host accepting a write does not show that the target now
    // holds it.
    return holdsPriorValue(identity, before) && operation.current();
}

bool HeldLiveRestore::runLiveEdit(const LiveRestoreGround& ground, const TargetIdentity& identity,
                                  const std::function<bool()>& edit, std::string& status) {
    const HostAdapter::ControlOperation operation(host_);
    // A section that began in another tab (switched right after the gate) acts on nothing.
    if (operation.projectIdentity() != ground.owningProject) {
        status = paneltext::kEditNeedsSourceProject;
        return false;
    }
    // This must be read before edit() runs, since afterwards the value to give back may be
    // overwritten. An unreadable target therefore refuses the edit.
    const std::optional<double> before = host_.getTargetValue(identity);
    if (!before || !operation.current()) {
        status = kValueUnreadable;
        return false;
    }
    if (edit()) {
        return true;
    }
    // The answer stays false even when the value came back. In that case status is not touched
    // here, so a reason the edit put there survives.
    giveBackOrHold(ground, operation, identity, *before, status);
    return false;
}

void HeldLiveRestore::giveBackOrHold(const LiveRestoreGround& ground,
                                     const HostAdapter::ControlOperation& operation,
                                     const TargetIdentity& identity, double before,
                                     std::string& status) {
    if (writePriorValueBack(ground, operation, identity, before)) {
        return;
    }
    // The name is taken now because the target may be deleted before the restore is tried again,
    // and the message then still has to name it. The assignment replaces anything held earlier, so
    // restore has to succeed before new work starts.
    held_ = Held{identity, before, nameOf_(identity)};
    status = host_.currentProjectIdentity() == ground.owningProject
                 ? kLiveRestoreFailed
                 : kLiveRestoreNeedsSourceProject;
}

bool HeldLiveRestore::restore(const LiveRestoreGround& ground, std::string& status) {
    if (!held_) {
        return true;
    }
    if (host_.currentProjectIdentity() != ground.owningProject) {
        status = kLiveRestoreNeedsSourceProject;
        return false;
    }
    const HostAdapter::ControlOperation operation(host_);
    // The held value is dropped only once the write back is confirmed, and the message left by the
    // earlier failure goes with it.
    if (writePriorValueBack(ground, operation, held_->identity, held_->before)) {
        held_.reset();
        status.clear();
        return true;
    }
    if (operation.current() && targetGone(ground, held_->identity, held_->name, status)) {
        held_.reset();
        return true;
    }
    status = kLiveRestoreFailed;
    return false;
}

bool HeldLiveRestore::targetGone(const LiveRestoreGround& ground, const TargetIdentity& identity,
                                 const std::string& name, std::string& status) {
    const HostAdapter::ControlOperation operation(host_);
    for (int lookup = 0; lookup < 2; ++lookup) {
        if (ground.lifecycleChangePending ||
            host_.currentProjectIdentity() != ground.owningProject ||
            resolveTarget(identity, host_).status != TargetResolutionStatus::notFound) {
            return false;
        }
    }
    if (!operation.current() || host_.currentProjectIdentity() != ground.owningProject) {
        return false;
    }
    status =
        goneTargetText(name, "of the edit", "the value the edit moved can no longer be restored.");
    return true;
}

} // namespace tonvik
