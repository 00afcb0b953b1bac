// The direct search-setup edits of a row by index. The range and pill edits change only the
// stored setup; moving the centre or the current pill writes the live value so the user hears
// it, keeps what the host confirms, and gives the host its prior value back on any failure.
// Every live write, "before" given back included, first proves that the project and the
// generation are still those the edit began in: the same controls in another tab are never
// written.

#include "panel/ReaperProbePanel.h"

#include "model/SearchSetupEditing.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tonvik {
namespace {

// Refusal texts that more than one edit below gives; a text used once stands at its call.
constexpr const char* kTargetUnavailable = "Adjust target is unavailable";
constexpr const char* kDiscreteUnavailable = "Discrete Search Setup is unavailable";
constexpr const char* kInvalidPill = "Invalid Discrete Value Pill";
constexpr const char* kAutomatedCenter = "Automation-Overridden Search Center is indicator-only";
constexpr const char* kCurrentReadOnly =
    "Automation-Overridden Current Value Indicator is read-only";

} // namespace

// Asks the host what a raw number means for this control, without writing it. An empty result is
// how the edits learn that the number cannot be used.
std::optional<ResolvedTargetValue>
ReaperProbePanel::resolvedHostValue(const TargetIdentity& identity, double hostValue) const {
    return hostAdapter_->resolveTargetSearchValue(identity, hostValue);
}

// Empty in two cases that callers do not tell apart: the control could not be read, or its value
// could not be resolved.
std::optional<ResolvedTargetValue>
ReaperProbePanel::resolvedLiveValue(const TargetIdentity& identity) const {
    const std::optional<double> value = hostAdapter_->getTargetValue(identity);
    return value ? resolvedHostValue(identity, *value) : std::nullopt;
}

// Gives false whether or not anything was written back, so that a failed edit can return it
// directly. Without a prior value there is nothing to give back and the control is left as it is.
bool ReaperProbePanel::restoreLiveTargetValue(const HostAdapter::ControlOperation& operation,
                                              const TargetIdentity& identity,
                                              std::optional<double> before) {
    if (before) {
        (void)liveRestore_.writeLiveValue(operation, identity, *before);
    }
    return false;
}

// The shared entry of the edits by row: it passes the gate, ties the edit to one project, checks
// the row and hands the edit a copy of the list. The panel's own list stays unchanged until the
// edit passes its copy on, so every early return leaves the stored rows as they were.
template <typename Edit> bool ReaperProbePanel::editRowCopy(std::size_t row, Edit&& edit) {
    if (!requireNewEdit()) {
        return false;
    }
    // Made before the project is compared, and kept until the edit returns, because the live
    // writes are made with this same operation.
    const HostAdapter::ControlOperation operation(*hostAdapter_);
    if (operation.projectIdentity() != lifecycle_.owningProject) {
        // A text left by an earlier edit must not stand as the reason for this refusal.
        editStatus_.clear();
        return refuseUnchangedEdit(); // the tab moved right after the gate
    }
    if (row >= adjustTargets_.targets.size()) {
        return rejectSearchSetupEdit(kTargetUnavailable);
    }
    // The target handed on is an element of this copy, so a change to it travels with the list.
    // Once the list is moved away, that reference must not be used again.
    AdjustTargetList edited = adjustTargets_;
    return edit(edited, edited.targets[row], operation);
}

// Runs an edit that leaves the live control alone. The edit returns no result when it has already
// set its own refusal text; any result, applied or not, goes on to finishSearchSetupEdit.
template <typename Edit>
bool ReaperProbePanel::editStoredSearchSetup(std::size_t row, Edit&& edit) {
    return editRowCopy(row, [&](AdjustTargetList& edited, CapturedTarget& target,
                                const HostAdapter::ControlOperation&) {
        const std::optional<SearchSetupEditResult> result = edit(target);
        if (!result) {
            return false; // refused with its own text before the edit
        }
        // The move empties the list that target refers into, so this has to be the last step.
        return finishSearchSetupEdit(std::move(edited), *result, row);
    });
}

// Needs a live value even though it writes none: a new setup is built around it, and the mode
// change takes it as well.
bool ReaperProbePanel::setAdjustTargetSearchMode(std::size_t row, TargetSearchMode mode) {
    return editStoredSearchSetup(
        row, [&](CapturedTarget& target) -> std::optional<SearchSetupEditResult> {
            const std::optional<ResolvedTargetValue> live = resolvedLiveValue(target.identity);
            if (!live) {
                rejectSearchSetupEdit("Host could not resolve the current target value");
                return std::nullopt;
            }
            const TargetSearchCapabilities capabilities =
                hostAdapter_->targetSearchCapabilities(target.identity);
            // Of the stored edits here only this one makes a missing setup; the bound and pill
            // edits refuse a row that has none.
            if (!target.searchSetup) {
                target.searchSetup = makeFixedTargetSearchSetup(*live, capabilities);
            }
            return setActiveSearchMode(*target.searchSetup, mode, *live, capabilities,
                                       hostAdapter_->targetHasAutomation(target.identity));
        });
}

// One body for both ends of the range; the flag picks the refusal text and the model function
// together, so the two cannot drift apart.
bool ReaperProbePanel::setContinuousBound(std::size_t row, double hostValue, bool minimum) {
    return editStoredSearchSetup(
        row, [&](CapturedTarget& target) -> std::optional<SearchSetupEditResult> {
            const std::optional<ResolvedTargetValue> value =
                resolvedHostValue(target.identity, hostValue);
            // A number the host cannot resolve and a row without a setup get the same text. Past
            // this point only the resolved value is used, not the raw number.
            if (!value || !target.searchSetup) {
                rejectSearchSetupEdit(minimum ? "Invalid continuous minimum"
                                              : "Invalid continuous maximum");
                return std::nullopt;
            }
            const TargetSearchCapabilities capabilities =
                hostAdapter_->targetSearchCapabilities(target.identity);
            return minimum ? setContinuousMinimum(*target.searchSetup, *value, capabilities)
                           : setContinuousMaximum(*target.searchSetup, *value, capabilities);
        });
}

bool ReaperProbePanel::setAdjustTargetContinuousMinimum(std::size_t row, double hostValue) {
    return setContinuousBound(row, hostValue, true);
}

bool ReaperProbePanel::setAdjustTargetContinuousMaximum(std::size_t row, double hostValue) {
    return setContinuousBound(row, hostValue, false);
}

// Does its own checks instead of using editStoredDiscreteSetup, because the value is judged first:
// a bad number or a row without any setup is an invalid pill, while a setup with no active
// discrete part is reported as unavailable.
bool ReaperProbePanel::addAdjustTargetPill(std::size_t row, double hostValue,
                                           std::optional<double> weight) {
    return editStoredSearchSetup(
        row, [&](CapturedTarget& target) -> std::optional<SearchSetupEditResult> {
            const std::optional<ResolvedTargetValue> value =
                resolvedHostValue(target.identity, hostValue);
            if (!value || !target.searchSetup) {
                rejectSearchSetupEdit(kInvalidPill);
                return std::nullopt;
            }
            DiscreteSearchSetup* discrete = activeDiscreteSearchSetup(*target.searchSetup);
            if (discrete == nullptr) {
                rejectSearchSetupEdit(kDiscreteUnavailable);
                return std::nullopt;
            }
            // The weight is handed on as given, so a missing one is left for addDiscretePill to
            // settle.
            return addDiscretePill(*discrete, *value, weight);
        });
}

// Narrows a stored edit to the active discrete setup. The pointer leads into the copied list, so
// what the edit changes there is what finishSearchSetupEdit receives.
template <typename Edit>
bool ReaperProbePanel::editStoredDiscreteSetup(std::size_t row, Edit&& edit) {
    return editStoredSearchSetup(
        row, [&](CapturedTarget& target) -> std::optional<SearchSetupEditResult> {
            DiscreteSearchSetup* discrete =
                target.searchSetup ? activeDiscreteSearchSetup(*target.searchSetup) : nullptr;
            if (discrete == nullptr) {
                rejectSearchSetupEdit(kDiscreteUnavailable);
                return std::nullopt;
            }
            return edit(*discrete);
        });
}

// Works by pill id alone: no host value is resolved and the control is not read.
bool ReaperProbePanel::setAdjustTargetPillWeight(std::size_t row, const std::string& pillId,
                                                 double weight) {
    return editStoredDiscreteSetup(row, [&](DiscreteSearchSetup& discrete) {
        return setDiscretePillWeight(discrete, pillId, weight);
    });
}

bool ReaperProbePanel::removeAdjustTargetPill(std::size_t row, const std::string& pillId) {
    return editStoredDiscreteSetup(
        row, [&](DiscreteSearchSetup& discrete) { return removeDiscretePill(discrete, pillId); });
}

// Runs an edit that writes the control. Automation is checked before the edit starts, so a refused
// one has neither read a prior value nor written anything; the caller supplies the text because
// the centre and the current pill word it differently.
template <typename Edit>
bool ReaperProbePanel::editLiveSearchSetup(std::size_t row, const char* automatedRefusal,
                                           Edit&& edit) {
    return editRowCopy(row, [&](AdjustTargetList& edited, CapturedTarget& target,
                                const HostAdapter::ControlOperation& operation) {
        // Automation holds the live value: there is nothing the user could hear.
        if (hostAdapter_->targetHasAutomation(target.identity)) {
            return rejectSearchSetupEdit(automatedRefusal);
        }
        // A copy, since the edit moves away the list that target lives in while runLiveEdit is
        // still at work with the identity.
        const TargetIdentity identity = target.identity;
        return liveRestore_.runLiveEdit(
            liveRestoreGround(), identity, [&] { return edit(edited, target, operation); },
            editStatus_);
    });
}

// The common end of the live edits, called once the control has been written. Either the new setup
// is committed and the live value stays, or the prior value is given back and the result is false.
// The identity must not refer into the list passed here, because that list is moved from.
bool ReaperProbePanel::saveLiveSearchSetup(const HostAdapter::ControlOperation& operation,
                                           AdjustTargetList edited, const TargetIdentity& identity,
                                           std::optional<double> before,
                                           const SearchSetupEditResult& result) {
    if (!result.applied) {
        // The value goes back before the refusal is reported.
        restoreLiveTargetValue(operation, identity, before);
        return rejectSearchSetupEdit(result.message);
    }
    if (!commitAdjustTargets(std::move(edited))) {
        return restoreLiveTargetValue(operation, identity, before);
    }
    return true;
}

// Computes the move twice: first with the requested value as a trial, then with the value read
// back after the write. If 0.5 is asked for and the host settles on 0.48, the stored centre comes
// from 0.48.
bool ReaperProbePanel::moveAdjustTargetCenter(std::size_t row, double hostValue) {
    return editLiveSearchSetup(
        row, kAutomatedCenter,
        [&](AdjustTargetList& edited, CapturedTarget& target,
            const HostAdapter::ControlOperation& operation) {
            if (!target.searchSetup || !target.searchSetup->continuous) {
                return rejectSearchSetupEdit("Continuous Search Setup is unavailable");
            }
            HostAdapter& host = *hostAdapter_;
            const TargetIdentity identity = target.identity;
            const ContinuousSearchSetup stored = *target.searchSetup->continuous;
            // Has to be read before the write; afterwards the old value could no longer be had
            // from the host.
            const std::optional<double> before = host.getTargetValue(identity);
            const std::optional<ResolvedTargetValue> requested =
                resolvedHostValue(identity, hostValue);
            if (!requested) {
                return rejectSearchSetupEdit("Invalid Target Search Center");
            }
            const TargetSearchCapabilities capabilities = host.targetSearchCapabilities(identity);
            const TargetSearchCoordinateResolver resolver = [&host, identity](double coordinate) {
                return host.resolveTargetSearchCoordinate(identity, coordinate);
            };
            // Both passes use this one reading, so the trial and the final move treat the range
            // alike.
            const bool follows = edited.rangeFollowsCenter;
            ContinuousSearchSetup moved = stored;
            // The trial refuses an impossible move while the control is still untouched, so the
            // user hears nothing and nothing has to be given back.
            if (const SearchSetupEditResult result =
                    moveContinuousCenter(moved, *requested, capabilities, resolver, follows);
                !result.applied) {
                return rejectSearchSetupEdit(result.message);
            }
            if (!liveRestore_.writeLiveValue(operation, identity, requested->value)) {
                return rejectSearchSetupEdit("Host could not write Target Search Center");
            }
            // A host may round or limit what it is given, so the control is asked again instead of
            // relying on the request.
            const std::optional<ResolvedTargetValue> readBack = resolvedLiveValue(identity);
            if (!readBack) {
                // From here on the control has been written, so each refusal has to give the prior
                // value back first.
                restoreLiveTargetValue(operation, identity, before);
                return rejectSearchSetupEdit("Host could not read back Target Search Center");
            }
            // What the host took decides the setup, not what was asked for.
            moved = stored;
            // Starts from the stored setup again, not from the trial, or the move would be applied
            // on top of itself. A refusal in this pass is handled by saveLiveSearchSetup.
            const SearchSetupEditResult result =
                moveContinuousCenter(moved, *readBack, capabilities, resolver, follows);
            // Measured against the bounds from before the edit. A centre that moves inside an
            // unchanged range needs no rebase below.
            const bool rangeMoved =
                !hostResolvedTargetValuesEqual(moved.minimum, stored.minimum, 0.0) ||
                !hostResolvedTargetValuesEqual(moved.maximum, stored.maximum, 0.0);
            target.searchSetup->continuous = moved;
            if (!saveLiveSearchSetup(operation, std::move(edited), identity, before, result)) {
                return false;
            }
            // Stored and standing: a run that cannot follow says so in the status.
            if (rangeMoved) {
                (void)rebaseAdaptationTarget(row);
            }
            return finishLiveSetupEdit();
        });
}

// Makes another pill the current one by writing that pill's stored value to the control, then
// recording the selection with the value the host reports back.
bool ReaperProbePanel::selectAdjustTargetPill(std::size_t row, const std::string& pillId) {
    return editLiveSearchSetup(
        row, kCurrentReadOnly,
        [&](AdjustTargetList& edited, CapturedTarget& target,
            const HostAdapter::ControlOperation& operation) {
            DiscreteSearchSetup* discrete =
                target.searchSetup ? activeDiscreteSearchSetup(*target.searchSetup) : nullptr;
            if (discrete == nullptr) {
                return rejectSearchSetupEdit(kDiscreteUnavailable);
            }
            const TargetIdentity identity = target.identity;
            const std::optional<double> before = hostAdapter_->getTargetValue(identity);
            // Looked up before the write, so an unknown id leaves the control alone.
            const auto pill =
                std::find_if(discrete->pills.begin(), discrete->pills.end(),
                             [&](const DiscreteValuePill& p) { return p.id == pillId; });
            if (pill == discrete->pills.end()) {
                return rejectSearchSetupEdit("Unknown Discrete Value Pill");
            }
            if (!liveRestore_.writeLiveValue(operation, identity, pill->value.value)) {
                return rejectSearchSetupEdit(
                    "Host could not write the selected Discrete Value Pill");
            }
            const std::optional<ResolvedTargetValue> readBack = resolvedLiveValue(identity);
            // A failed read-back is turned into a refused result, so that saveLiveSearchSetup
            // gives the prior value back on the same path as any other refusal.
            const SearchSetupEditResult result =
                readBack ? selectActiveDiscretePill(*target.searchSetup, pillId, *readBack)
                         : SearchSetupEditResult::refused({});
            // The order matters: the preview is told only after the setup has been committed.
            return saveLiveSearchSetup(operation, std::move(edited), identity, before, result) &&
                   finishLiveSetupEdit();
        });
}

// Moves the value of the current pill itself, where selectAdjustTargetPill changes which pill is
// current. The pill takes the value read back, not the one requested.
bool ReaperProbePanel::moveAdjustTargetCurrentPill(std::size_t row, double hostValue) {
    return editLiveSearchSetup(
        row, kCurrentReadOnly,
        [&](AdjustTargetList& edited, CapturedTarget& target,
            const HostAdapter::ControlOperation& operation) {
            const TargetIdentity identity = target.identity;
            const std::optional<double> before = hostAdapter_->getTargetValue(identity);
            const std::optional<ResolvedTargetValue> requested =
                resolvedHostValue(identity, hostValue);
            if (!requested) {
                return rejectSearchSetupEdit(kInvalidPill);
            }
            // The write stands last in the condition, so a row without an active discrete setup is
            // refused before its control is touched.
            if (!target.searchSetup || activeDiscreteSearchSetup(*target.searchSetup) == nullptr ||
                !liveRestore_.writeLiveValue(operation, identity, requested->value)) {
                return rejectSearchSetupEdit("Host could not move the Current Value Pill");
            }
            const std::optional<ResolvedTargetValue> readBack = resolvedLiveValue(identity);
            const SearchSetupEditResult result =
                readBack ? moveActiveDiscreteCurrentPill(*target.searchSetup, *readBack)
                         : SearchSetupEditResult::refused({});
            // Only a committed move reaches the rebase. Unlike the centre move, it is made without
            // first comparing what changed.
            if (!saveLiveSearchSetup(operation, std::move(edited), identity, before, result)) {
                return false;
            }
            (void)rebaseAdaptationTarget(row); // stored and standing, as above
            return finishLiveSetupEdit();
        });
}

// Called after the setup is committed. Without an active candidate there is nothing to take over
// and the edit simply succeeds; otherwise the promotion decides the result.
bool ReaperProbePanel::finishLiveSetupEdit() {
    // A live preview takes the value the user just set over.
    return probeCandidateActive() ? promoteExternallyEditedPreviewTargets() : true;
}

// Steps the first row by working out an absolute value and passing it to the move that fits its
// mode. That move goes through the gate again and does the writing, the read-back and the saving.
bool ReaperProbePanel::nudgeTopAdjustTarget(double delta) {
    if (!requireNewEdit()) {
        return false;
    }
    const HostAdapter::OperationDepthScope depth(*hostAdapter_);
    if (adjustTargets_.targets.empty()) {
        return rejectSearchSetupEdit(kTargetUnavailable);
    }
    // Refers into the panel's own list, which a committed move may replace, so it is not used
    // after the calls below.
    const CapturedTarget& top = adjustTargets_.targets.front();
    // An early refusal by the target's exclusion; the move itself still refuses any target that
    // has automation.
    if (targetExcludedByAutomation(top)) {
        return rejectSearchSetupEdit(kAutomatedCenter);
    }
    const std::optional<double> current = hostAdapter_->getTargetValue(top.identity);
    // A step that is no number would land on an end of the legal range.
    if (!current || !top.searchSetup || !std::isfinite(delta)) {
        editStatus_.clear();
        return refuseUnchangedEdit();
    }
    double value = 0.0;
    // A switch has only two states, so the size and sign of the step do not count: 1.0 becomes
    // 0.0, and 0.0 becomes 1.0.
    if (top.identity.kind == TargetKind::trackPhaseInvert ||
        top.identity.kind == TargetKind::sendPhaseInvert) {
        value = *current > 0.5 ? 0.0 : 1.0;
    } else {
        // Each control's own legal range: volumes reach above unity, pans below zero.
        const TargetSearchCapabilities capabilities =
            hostAdapter_->targetSearchCapabilities(top.identity);
        // With a legal range of -1 to 1, a current value of -0.95 and a step of -0.1 make -1.05,
        // which is raised to -1.
        value = std::max(capabilities.legalMinimum,
                         std::min(*current + delta, capabilities.legalMaximum));
    }
    // Row 0 is the target read above. Every mode but discrete goes to the centre move, which
    // refuses a row without a continuous setup.
    if (top.searchSetup->activeMode == TargetSearchMode::discrete) {
        return moveAdjustTargetCurrentPill(0, value);
    }
    return moveAdjustTargetCenter(0, value);
}

} // namespace tonvik
