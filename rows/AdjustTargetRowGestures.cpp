/*
 * Runs one drag at a time on a live row: a begin call validates the row and records its setup, and
 * for some drags the live host value, in the gesture member. Each accepted update edits the row's
 * setup in place and marks the gesture changed, and a completion saves the whole target list once.
 * A gesture ends through endGesture, which closes the undo block as applied only after a
 * successful save. Failed completions go mostly through abandonCompletion, and cancels through
 * restoreGestureStart, so both depend on the start state staying intact until the gesture has
 * ended.
 */
#include "rows/AdjustTargetRowCommands.h"

#include "model/HostAdapter.h"
#include "model/SearchSetupEditing.h"
#include "model/TargetDiscovery.h"
#include "rows/AdjustTargetRowMessages.h"
#include "rows/TargetParticipation.h"

#include <algorithm>
#include <utility>

// The drag gestures of AdjustTargetRowCommands. A gesture edits the live row in place on every
// update and saves once at completion, inside the undo block it opened at its begin; a cancel
// or a failed completion puts the row's setup and, where the drag moved it, the live value back.

namespace tonvik {

using namespace rowmessages;

namespace {

constexpr const char* kAlreadyActive = "A target gesture is already active";
constexpr const char* kNoContinuous = "No continuous target gesture is active";
constexpr const char* kNoPillValue = "No Discrete Value Pill gesture is active";
constexpr const char* kNoPillWeight = "No Value Pill Weight gesture is active";
constexpr const char* kSetupChanged = "Discrete target setup changed during the drag";
constexpr const char* kRejected = "Continuous target gesture was rejected";
constexpr const char* kPillValueLabel = "Tonvik: Adjust Discrete Value Pill";

// Center and Target drags move the live value with the centre; bound drags never do.
bool followsLiveValue(ContinuousTargetGesture role) {
    // Testing for the two bound roles rather than for Center and Target puts every other role on
    // the live path, so it also gets a recorded starting value at its begin and a restore at its
    // cancel.
    return role != ContinuousTargetGesture::Minimum && role != ContinuousTargetGesture::Maximum;
}

std::string refusalOf(const SearchSetupEditResult& result) {
    // An edit may be refused without a message; the generic text keeps lastError from being empty
    // after a refusal.
    return result.message.empty() ? std::string(kRejected) : result.message;
}

// NaN stays NaN, and the host refuses it.
double clampedCoordinate(double coordinate) {
    // Both comparisons are false for NaN, which is why it falls through to the last branch. A
    // pointer dragged past the end, at 1.2, gives 1.0, and -0.3 gives 0.0.
    return coordinate > 1.0 ? 1.0 : coordinate < 0.0 ? 0.0 : coordinate;
}

bool hasContinuousSetup(const CapturedTarget* row) {
    // Asks only whether continuous data exists, not whether continuous is the active mode. The
    // begin checks activeMode itself; updates and completion rely on this weaker test.
    return row && row->searchSetup && row->searchSetup->continuous;
}

bool hasActiveDiscreteSetup(const CapturedTarget* row) {
    return row && row->searchSetup && activeDiscreteSearchSetup(*row->searchSetup);
}

} // namespace

bool AdjustTargetRowCommands::continuousGestureActive() const {
    return gesture && gesture->kind == ActiveGesture::Kind::Continuous;
}

bool AdjustTargetRowCommands::discreteGestureActive() const {
    return gesture && gesture->kind != ActiveGesture::Kind::Continuous;
}

bool AdjustTargetRowCommands::discreteValueGestureActive() const {
    return gesture && gesture->kind == ActiveGesture::Kind::DiscreteValue;
}

// --- Ending a gesture ---

void AdjustTargetRowCommands::forgetGesture() {
    // Unlike a cancel, this leaves the row and the host value untouched, and it leaves the error
    // and status texts as they were.
    if (gesture) {
        endGesture(false);
    }
}

void AdjustTargetRowCommands::endGesture(bool applied) {
    // The close must come first: reset destroys the block, and a block destroyed while still open
    // counts as not applied, which would lose a successful drag's undo step. Callers must have a
    // running gesture, and must have finished with every reference into it, such as its pill id.
    gesture->undoBlock.close(applied);
    gesture.reset();
    liveValueAdrift = false;
}

bool AdjustTargetRowCommands::restoreGestureStart() {
    // With no gesture there is nothing to undo, so this counts as success and leaves the messages
    // alone.
    if (!gesture) {
        return true;
    }
    CapturedTarget* row = findTarget(gesture->rowId);
    if (!row) {
        return fail("Tonvik Target Identity disappeared during the gesture");
    }
    // A row that left discrete mode during a pill drag keeps the setup it has now.
    if (gesture->kind == ActiveGesture::Kind::Continuous || hasActiveDiscreteSetup(row)) {
        // Copied, not moved, because a failed live restore below leaves the gesture running and a
        // later retry needs the same start setup again.
        row->searchSetup = gesture->startSetup;
    }
    // Only drags that move the live value have a starting value; for bound, weight and automated
    // pill drags the setup alone goes back. The setup is restored before this step, so on failure
    // the row already shows its start while the host value does not.
    if (gesture->startLiveValue && !restoreLiveValue(row->identity, *gesture->startLiveValue)) {
        return fail("Host did not restore the exact starting target value");
    }
    return true;
}

bool AdjustTargetRowCommands::abandonCompletion(std::string message) {
    // The restore has to run before the gesture ends, since it reads the row id, setup and live
    // value from it. On success the caller's message is reported; on failure the restore's own
    // message stays in place.
    if (!restoreGestureStart()) {
        // A live value that did not go back keeps the gesture and its open block, as a failed
        // cancel does, so that the restore can be tried again; its message is what the user
        // must hear. A row that is gone has nothing left to restore.
        if (gesture->startLiveValue && findTarget(gesture->rowId)) {
            return false;
        }
        endGesture(false);
        return false;
    }
    endGesture(false);
    return fail(std::move(message));
}

bool AdjustTargetRowCommands::cancelGesture() {
    // Cancelling twice, or with nothing running, answers true and does not clear an earlier error,
    // because succeed is not reached.
    if (!gesture) {
        return true;
    }
    // A failed restore keeps the gesture and its open block, so that the cancel can be retried.
    if (!restoreGestureStart()) {
        return false;
    }
    endGesture(false);
    return succeed();
}

bool AdjustTargetRowCommands::cancelContinuousGesture() {
    // Only a running gesture of the other kind is refused. With no gesture at all the call passes
    // on to cancelGesture and succeeds.
    if (gesture && gesture->kind != ActiveGesture::Kind::Continuous) {
        return fail(kNoContinuous);
    }
    return cancelGesture();
}

bool AdjustTargetRowCommands::cancelDiscreteGesture() {
    if (continuousGestureActive()) {
        return fail("No discrete target gesture is active");
    }
    return cancelGesture();
}

// --- Continuous handles ---

bool AdjustTargetRowCommands::beginContinuousGesture(const std::string& rowId,
                                                     ContinuousTargetGesture role) {
    // A second begin must be refused before anything else, because emplacing over a running
    // gesture would destroy its start state and close its undo block without restoring the row.
    if (gesture) {
        return fail(kAlreadyActive);
    }
    CapturedTarget* row = findTarget(rowId);
    if (!hasContinuousSetup(row) || row->searchSetup->activeMode != TargetSearchMode::continuous) {
        return fail("Active Continuous Search Setup is unavailable");
    }
    const TargetIdentity& identity = row->identity;
    if (targetIsUnavailable(*row, host)) {
        return fail(kWetUnavailable);
    }
    if (row->hidden || targetIsExcludedAutomated(*row)) {
        return fail("Continuous controls are unavailable for this target");
    }
    // The centre handle can be dragged only while it stands for the live value. Under automation,
    // or when the centre is detached from the current value, it merely shows a position, so a drag
    // that writes the host value is refused. The other roles skip both checks.
    if (role == ContinuousTargetGesture::Center) {
        if (host.targetHasAutomation(identity)) {
            return fail("Automation-Overridden Search Center is indicator-only");
        }
        if (continuousCenterPresentation(*row->searchSetup->continuous, false) !=
            CurrentValuePresentation::currentValue) {
            return fail("Detached Search Center is indicator-only");
        }
    }
    // Read before the gesture exists, so a host that cannot report the value refuses the drag
    // while there is still nothing to undo. It stays empty for Minimum and Maximum, which tells
    // the restore to leave the host value alone.
    std::optional<double> startLiveValue;
    if (followsLiveValue(role)) {
        startLiveValue = host.getTargetValue(identity);
        if (!startLiveValue) {
            return fail("Host could not read the starting Target Search Center");
        }
    }
    // The values follow the member order of ActiveGesture. The setup is copied here, before the
    // first in-place edit, and the undo block is opened only now that every check has passed, so a
    // refused begin opens none. The stable id is kept instead of the row pointer, and each later
    // call looks the row up again.
    gesture.emplace(ActiveGesture{ActiveGesture::Kind::Continuous, rowStableId(*row), role,
                                  std::nullopt, *row->searchSetup, startLiveValue, std::nullopt,
                                  UndoBlock(host, gestureUndoLabel(role)), false});
    return succeed();
}

std::optional<ResolvedTargetValue>
AdjustTargetRowCommands::resolveGestureCoordinate(double coordinate, const char* unresolved) {
    // Needs a running gesture; the callers check that first. The row is looked up again because
    // the list may have changed since the begin.
    const CapturedTarget* row = findTarget(gesture->rowId);
    if (!row) {
        fail(kIdentityUnavailable);
        return std::nullopt;
    }
    std::optional<ResolvedTargetValue> resolved =
        host.resolveTargetSearchCoordinate(row->identity, clampedCoordinate(coordinate));
    if (!resolved) {
        fail(unresolved);
    }
    return resolved;
}

CapturedTarget* AdjustTargetRowCommands::continuousGestureRow() {
    // Both refusals leave the gesture running and put their message into lastError, so callers
    // just return false on null.
    CapturedTarget* row = findTarget(gesture->rowId);
    if (!hasContinuousSetup(row)) {
        fail(kIdentityUnavailable);
        return nullptr;
    }
    if (targetIsUnavailable(*row, host)) {
        fail(kWetUnavailable);
        return nullptr;
    }
    return row;
}

// The coordinate is resolved once: the value it resolves to is the value the gesture moves to.
bool AdjustTargetRowCommands::updateContinuousGestureCoordinate(double coordinate) {
    if (!continuousGestureActive()) {
        return fail(kNoContinuous);
    }
    const std::optional<ResolvedTargetValue> resolved = resolveGestureCoordinate(
        coordinate, "Host could not resolve the continuous target coordinate");
    if (!resolved) {
        return false;
    }
    // Checked after resolving, since the move edits the row's continuous setup in place and needs
    // it to exist. When it is null the message is already set.
    CapturedTarget* row = continuousGestureRow();
    return row && moveContinuousGesture(*row, *resolved);
}

bool AdjustTargetRowCommands::updateContinuousGesture(double hostValue) {
    if (!continuousGestureActive()) {
        return fail(kNoContinuous);
    }
    CapturedTarget* row = continuousGestureRow();
    if (!row) {
        return false;
    }
    const std::optional<ResolvedTargetValue> resolved =
        host.resolveTargetSearchValue(row->identity, hostValue);
    if (!resolved) {
        return fail("Host could not resolve the continuous target value");
    }
    return moveContinuousGesture(*row, *resolved);
}

bool AdjustTargetRowCommands::moveContinuousGesture(CapturedTarget& row,
                                                    const ResolvedTargetValue& resolved) {
    const TargetSearchCapabilities capabilities = host.targetSearchCapabilities(row.identity);
    // The role decides whether the host is written. Center and Target go through a write and
    // read-back, while a bound drag changes only the setup on every update and leaves the host
    // value alone.
    if (followsLiveValue(gesture->role)) {
        return moveLiveCenter(row, resolved, capabilities);
    }
    const SearchSetupEditResult moved =
        gesture->role == ContinuousTargetGesture::Minimum
            ? setContinuousMinimum(*row.searchSetup, resolved, capabilities)
            : setContinuousMaximum(*row.searchSetup, resolved, capabilities);
    if (!moved.applied) {
        return fail(refusalOf(moved));
    }
    gesture->changed = true;
    return succeed();
}

// The centre is tried against the request first, so that nothing is written for a move the
// setup refuses; then the live value is written, and the centre stored is the one the host's
// read-back gives. Any failure after the write puts the prior live value back, verified.
bool AdjustTargetRowCommands::moveLiveCenter(CapturedTarget& row,
                                             const ResolvedTargetValue& resolved,
                                             const TargetSearchCapabilities& capabilities) {
    const TargetIdentity& identity = row.identity;
    // A reference into the live row. It is assigned only once the read-back has been accepted, so
    // every failure below leaves the stored setup at the last good update.
    ContinuousSearchSetup& continuous = *row.searchSetup->continuous;
    // This is the value before this update, not the one at the start of the drag. A failed update
    // therefore steps back to the previous position, while a cancel goes back to startLiveValue.
    const std::optional<double> prior = host.getTargetValue(identity);
    if (!prior) {
        return fail("Host could not read the prior Target Search Center");
    }
    // Lets the centre move ask the host for the value at other coordinates. It captures the
    // identity by reference, so it must not outlive this call.
    const TargetSearchCoordinateResolver resolver = [this, &identity](double coordinate) {
        return host.resolveTargetSearchCoordinate(identity, coordinate);
    };
    const bool translate = targets.rangeFollowsCenter;
    // A trial copy, so that a refusal here costs nothing: neither the row nor the host has been
    // touched yet.
    ContinuousSearchSetup attempt = continuous;
    if (SearchSetupEditResult first =
            moveContinuousCenter(attempt, resolved, capabilities, resolver, translate);
        !first.applied) {
        return fail(refusalOf(first));
    }
    std::string failure;
    if (!host.setTargetValue(identity, resolved.value)) {
        failure = "Host could not write Target Search Center";
    } else {
        const std::optional<double> readBack = host.getTargetValue(identity);
        const std::optional<ResolvedTargetValue> actual =
            readBack ? host.resolveTargetSearchValue(identity, *readBack) : std::nullopt;
        if (!actual) {
            failure = "Host could not read back Target Search Center";
        } else {
            // Starts again from the untouched setup. If the request is 0.50 and the host settles
            // on 0.48, the centre moves straight from its old place to 0.48. Continuing from the
            // first attempt would apply a second move on top of the first, to the range too when
            // it follows the centre.
            attempt = continuous;
            const SearchSetupEditResult second =
                moveContinuousCenter(attempt, *actual, capabilities, resolver, translate);
            if (second.applied) {
                continuous = std::move(attempt);
                gesture->changed = true;
                return succeed();
            }
            failure = refusalOf(second);
        }
    }
    // Reached when the write, the read-back or the second move failed. Even a write reported as
    // failed is followed by a restore, so the result does not depend on whether the host changed
    // anything. A failed restore replaces the earlier message, as the stray live value matters
    // more.
    if (!restoreLiveValue(identity, *prior)) {
        liveValueAdrift = true;
        failure = "Host could not restore the prior Target Search Center after a rejected "
                  "gesture update";
    }
    return fail(std::move(failure));
}

// Writes the dragged bound of an FX parameter once, so that the stored bound takes the exact
// value and label the host produces for it, and puts the live value back where it was. The
// prior value is read before anything is written: without it the bound is never written.
// False when it abandoned the completion.
bool AdjustTargetRowCommands::formatDraggedBound(CapturedTarget& row) {
    const TargetIdentity identity = row.identity;
    // Other kinds of target, and automated ones, keep the bound as the last update stored it, with
    // no live write.
    if (identity.kind != TargetKind::fxParameter || host.targetHasAutomation(identity)) {
        return true;
    }
    const std::optional<double> prior = host.getTargetValue(identity);
    if (!prior) {
        return abandonCompletion(kCannotReadCurrent);
    }
    const bool minimum = gesture->role == ContinuousTargetGesture::Minimum;
    const ContinuousSearchSetup& continuous = *row.searchSetup->continuous;
    const double bound = minimum ? continuous.minimum.value : continuous.maximum.value;
    const std::optional<ResolvedTargetValue> live = resolveLiveTargetValue(host, identity, bound);
    // Done before looking at the result, so the live value goes back even when the bound could not
    // be read back. With a live value of 0.70 and a minimum of 0.333 that the host takes as 0.33,
    // the host is put back to 0.70 and the minimum is stored as 0.33.
    const bool restored = restoreLiveValue(identity, *prior);
    bool stored = false;
    if (live) {
        const TargetSearchCapabilities capabilities = host.targetSearchCapabilities(identity);
        stored = (minimum ? setContinuousMinimum(*row.searchSetup, *live, capabilities)
                          : setContinuousMaximum(*row.searchSetup, *live, capabilities))
                     .applied;
    }
    if (!restored || !stored) {
        return abandonCompletion("Continuous bound formatting could not restore the live target");
    }
    return true;
}

bool AdjustTargetRowCommands::completeContinuousGesture() {
    if (!continuousGestureActive()) {
        return fail(kNoContinuous);
    }
    // A drag that never moved counts as a success but saves nothing, and its block closes as not
    // applied, so it leaves no undo step.
    if (!gesture->changed) {
        endGesture(false);
        return succeed();
    }
    CapturedTarget* row = findTarget(gesture->rowId);
    if (row && targetIsUnavailable(*row, host)) {
        row->searchSetup = gesture->startSetup;
        endGesture(false);
        return fail(kWetUnavailable);
    }
    const ContinuousTargetGesture role = gesture->role;
    if (!hasContinuousSetup(row)) {
        // A drag that moved the live value gives it back; a missing row says so.
        if (followsLiveValue(role)) {
            return abandonCompletion(kIdentityUnavailable);
        }
        endGesture(false);
        return fail(kIdentityUnavailable);
    }
    // On false the completion has already been abandoned and the message set. The gesture may no
    // longer exist, so it must not be touched here.
    if (role != ContinuousTargetGesture::Center && !formatDraggedBound(*row)) {
        return false;
    }
    // The list already holds the edits made by the updates, so the save must succeed before the
    // block is closed as applied; otherwise the start state goes back.
    if (!host.saveAdjustTargets(targets)) {
        return abandonCompletion("Continuous target gesture could not be saved");
    }
    endGesture(true);
    return succeed();
}

// --- Discrete Value Pills ---

// The checks a pill gesture makes before it begins; the reconciliation stays on the live row.
CapturedTarget* AdjustTargetRowCommands::discreteGestureRow(const std::string& rowId,
                                                            const std::string& pillId) {
    if (gesture) {
        fail(kAlreadyActive);
        return nullptr;
    }
    CapturedTarget* row = findTarget(rowId);
    if (!row || !row->searchSetup || row->searchSetup->activeMode != TargetSearchMode::discrete) {
        fail(kNoActiveDiscrete);
        return nullptr;
    }
    if (std::optional<std::string> refusal = discreteControlsRefusal(*row)) {
        fail(std::move(*refusal));
        return nullptr;
    }
    // May change the row's current value, so it runs before the caller copies the start setup; a
    // cancel then returns to the reconciled value and not to an outdated one. The change stays
    // even if the pill id below turns out to be unknown.
    if (SearchSetupEditResult reconciled = reconcileDiscreteReadback(*row, host);
        !reconciled.applied) {
        fail(std::move(reconciled.message));
        return nullptr;
    }
    // The pointer needs no null check: reconciliation is refused for a row without an active
    // discrete setup, and that case has already returned.
    const std::vector<DiscreteValuePill>& pills =
        activeDiscreteSearchSetup(*row->searchSetup)->pills;
    if (std::none_of(pills.begin(), pills.end(),
                     [&](const DiscreteValuePill& pill) { return pill.id == pillId; })) {
        fail(kUnknownPill);
        return nullptr;
    }
    return row;
}

bool AdjustTargetRowCommands::beginDiscreteValueGesture(const std::string& rowId,
                                                        const std::string& pillId) {
    CapturedTarget* row = discreteGestureRow(rowId, pillId);
    if (!row) {
        return false;
    }
    const TargetIdentity identity = row->identity;
    const std::optional<double> start = host.getTargetValue(identity);
    if (!start) {
        return fail("Host could not read the starting Discrete Value Pill");
    }
    // Copied before the preview below changes the row. The pill's starting value is taken from
    // this copy, and the lookup always finds it because discreteGestureRow has checked the id.
    const TargetSearchSetup startSetup = *row->searchSetup;
    const std::vector<DiscreteValuePill>& pills = activeDiscreteSearchSetup(startSetup)->pills;
    const ResolvedTargetValue startPillValue =
        std::find_if(pills.begin(), pills.end(), [&](const DiscreteValuePill& pill) {
            return pill.id == pillId;
        })->value;
    const bool automated = host.targetHasAutomation(identity);
    // Opened before the first live write so that the write falls inside it. It is local at first,
    // and moves into the gesture only when the begin succeeds.
    UndoBlock block(host, kPillValueLabel);
    if (!automated) {
        // The dragged pill becomes the live value at once, at what the host takes for it.
        const std::optional<ResolvedTargetValue> live =
            resolveLiveTargetValue(host, identity, startPillValue.value);
        const SearchSetupEditResult previewed =
            live ? previewActiveDiscretePill(*row->searchSetup, pillId, *live)
                 : SearchSetupEditResult::refused(
                       "Host could not select and read back the Discrete Value Pill");
        if (!previewed.applied) {
            // The row goes back first, then the host value read at the top, so a refused begin
            // leaves no half-selected pill in the setup.
            row->searchSetup = startSetup;
            return abortLiveChange(identity, *start, block, previewed.message);
        }
    }
    // An automated target gets no starting live value, and that absence is what later updates and
    // the completion test; automation is not queried again during the drag. The gesture starts as
    // changed because selecting the pill may already have moved the current value, so a click
    // without movement is still finalized and saved.
    gesture.emplace(ActiveGesture{ActiveGesture::Kind::DiscreteValue, rowStableId(*row),
                                  ContinuousTargetGesture::Minimum, pillId, startSetup,
                                  automated ? std::nullopt : start, startPillValue,
                                  std::move(block), true});
    return succeed();
}

bool AdjustTargetRowCommands::updateDiscreteValueGestureCoordinate(double coordinate) {
    if (!discreteValueGestureActive() || !gesture->pillId) {
        return fail(kNoPillValue);
    }
    const std::optional<ResolvedTargetValue> resolved = resolveGestureCoordinate(
        coordinate, "Host could not resolve the Discrete Value Pill coordinate");
    // Only the resolved number is passed on. The value form then has the host take or resolve it
    // again, so both entry points share the same checks and failure handling.
    return resolved && updateDiscreteValueGesture(resolved->value);
}

bool AdjustTargetRowCommands::updateDiscreteValueGesture(double hostValue) {
    if (!discreteValueGestureActive() || !gesture->pillId) {
        return fail(kNoPillValue);
    }
    CapturedTarget* row = findTarget(gesture->rowId);
    if (!hasActiveDiscreteSetup(row)) {
        return fail(kSetupChanged);
    }
    if (targetIsUnavailable(*row, host)) {
        return fail(kWetUnavailable);
    }
    const TargetIdentity identity = row->identity;
    const std::string& pillId = *gesture->pillId;
    // A starting live value means that the pill drives the host. Each update then writes the value
    // and reads it back, and the pill gets what the host took, not what was asked for.
    if (gesture->startLiveValue) {
        const std::optional<double> prior = host.getTargetValue(identity);
        if (!prior) {
            return fail("Host could not read the prior Discrete Value Pill");
        }
        const std::optional<ResolvedTargetValue> live =
            resolveLiveTargetValue(host, identity, hostValue);
        if (!live) {
            // The write may have gone through even though no value came back, so the prior value
            // is put back before refusing. The two messages tell whether that worked.
            if (restoreLiveValue(identity, *prior)) {
                return fail("Host could not move and read back the Discrete Value Pill");
            }
            liveValueAdrift = true;
            return fail("Host could not move the Discrete Value Pill or restore its prior value");
        }
        // A refused edit leaves the setup as it was.
        if (SearchSetupEditResult moved =
                previewActiveDiscretePill(*row->searchSetup, pillId, *live);
            !moved.applied) {
            const bool restored = restoreLiveValue(identity, *prior);
            liveValueAdrift = !restored;
            return fail(restored ? moved.message : moved.message + kPriorNotRestored);
        }
    } else {
        // Automation owns the current value: the pill moves, the current value stays.
        const std::optional<ResolvedTargetValue> resolved =
            host.resolveTargetSearchValue(identity, hostValue);
        if (!resolved) {
            return fail("Host could not resolve the Discrete Value Pill");
        }
        // Copied by value, because the preview also works on the current value. It is put back
        // whether or not the preview was applied.
        const ResolvedTargetValue current = activeDiscreteSearchSetup(*row->searchSetup)->current;
        const SearchSetupEditResult moved =
            previewActiveDiscretePill(*row->searchSetup, pillId, *resolved);
        activeDiscreteSearchSetup(*row->searchSetup)->current = current;
        if (!moved.applied) {
            return fail(moved.message);
        }
    }
    gesture->changed = true;
    return succeed();
}

bool AdjustTargetRowCommands::completeDiscreteValueGesture() {
    return completeDiscreteGesture(ActiveGesture::Kind::DiscreteValue);
}

// --- Value Pill Weights ---

bool AdjustTargetRowCommands::beginDiscreteWeightGesture(const std::string& rowId,
                                                         const std::string& pillId) {
    CapturedTarget* row = discreteGestureRow(rowId, pillId);
    if (!row) {
        return false;
    }
    gesture.emplace(ActiveGesture{ActiveGesture::Kind::DiscreteWeight, rowStableId(*row),
                                  ContinuousTargetGesture::Minimum, pillId, *row->searchSetup,
                                  std::nullopt, std::nullopt,
                                  UndoBlock(host, "Tonvik: Adjust Value Pill Weight"), false});
    return succeed();
}

bool AdjustTargetRowCommands::updateDiscreteWeightGesture(double share) {
    if (!gesture || gesture->kind != ActiveGesture::Kind::DiscreteWeight || !gesture->pillId) {
        return fail(kNoPillWeight);
    }
    CapturedTarget* row = findTarget(gesture->rowId);
    if (!hasActiveDiscreteSetup(row)) {
        return fail(kSetupChanged);
    }
    // Every update starts from the weights at the start of the drag: the share is absolute.
    TargetSearchSetup attempt = gesture->startSetup;
    DiscreteSearchSetup* discrete = activeDiscreteSearchSetup(attempt);
    if (!discrete) {
        return fail("Active ordinary Discrete Search Setup is unavailable");
    }
    if (SearchSetupEditResult shared =
            setDiscretePillNormalizedShare(*discrete, *gesture->pillId, share);
        !shared.applied) {
        return fail(std::move(shared.message));
    }
    row->searchSetup = std::move(attempt);
    gesture->changed = true;
    return succeed();
}

bool AdjustTargetRowCommands::completeDiscreteWeightGesture() {
    return completeDiscreteGesture(ActiveGesture::Kind::DiscreteWeight);
}

bool AdjustTargetRowCommands::completeDiscreteGesture(ActiveGesture::Kind kind) {
    // Value and weight drags share this ending; only the value drag needs finalizing, and the
    // messages differ.
    const bool value = kind == ActiveGesture::Kind::DiscreteValue;
    if (!gesture || gesture->kind != kind) {
        return fail(value ? kNoPillValue : kNoPillWeight);
    }
    if (!gesture->changed) {
        endGesture(false);
        return succeed();
    }
    CapturedTarget* row = findTarget(gesture->rowId);
    if (!hasActiveDiscreteSetup(row) || targetIsUnavailable(*row, host)) {
        return abandonCompletion(kSetupChanged);
    }
    if (value) {
        if (!gesture->pillId || !gesture->startPillValue) {
            return abandonCompletion("Discrete Value Pill gesture state is incomplete");
        }
        // Kept so that finalizing cannot change the current value of an automated target. It is
        // put back before the result is checked, as in the updates.
        const ResolvedTargetValue current = activeDiscreteSearchSetup(*row->searchSetup)->current;
        const SearchSetupEditResult finalized = finalizeActiveDiscretePill(
            *row->searchSetup, *gesture->pillId, *gesture->startPillValue);
        if (!gesture->startLiveValue) {
            activeDiscreteSearchSetup(*row->searchSetup)->current = current;
        }
        if (!finalized.applied) {
            return abandonCompletion(finalized.message);
        }
    }
    // A failed save undoes the finalizing too, since the restore replaces the row's whole setup
    // with the one from the start of the drag.
    if (!host.saveAdjustTargets(targets)) {
        return abandonCompletion(value ? "Discrete Value Pill gesture could not be saved"
                                       : "Value Pill Weight gesture could not be saved");
    }
    endGesture(true);
    return succeed();
}

} // namespace tonvik
