/*
 * Keeps the list of adjust targets in step with what the user touches in the host. Each tick does
 * at most one thing, in a fixed order: drop changes the extension made itself, remove rows that no
 * longer resolve, replace provisional ranges by probed ones, then capture a moved mixer control or
 * a touched FX parameter. Edits are made on a copy of the list, and a captured row or a moved
 * range reaches the caller's list only after it was saved. A probe may write to the host, so its
 * traces are discarded before they can pass for a new touch. Control operations tell whether the
 * project or control context changed on the way.
 */
#include "model/TargetCaptureSession.h"

#include "model/AdjustTargetText.h"
#include "model/HostAdapter.h"
#include "model/SearchSetupEditing.h"
#include "model/TargetDiscovery.h"
#include "model/TargetResolution.h"
#include "model/TargetSearchSetup.h"

#include <algorithm>
#include <unordered_map>

namespace tonvik {

namespace {

constexpr double kProvisionalHalfWidth = 0.12;

constexpr const char* kRangeSaveRefusal =
    "Touched target range could not be saved in its original project context";
constexpr const char* kInitializationRefusal =
    "Touched target could not be initialized from authoritative host state";
constexpr const char* kInterruptedRefusal =
    "Touched target capture interrupted by a project or control-context change";
constexpr const char* kSaveRefusal = "Touched target could not be saved";
// The save went through here, yet the caller's list is left as it was.
constexpr const char* kSavedButChangedRefusal =
    "Touched target was saved, but its project or control context changed";

std::vector<CapturedTarget>::iterator findRow(AdjustTargetList& list, const std::string& id) {
    return std::find_if(list.targets.begin(), list.targets.end(),
                        [&](const CapturedTarget& row) { return row.stableId == id; });
}

// The row as serialized text, so that fixPendingRanges counts a row as changed only when its text
// differs.
std::string oneRowText(const CapturedTarget& row) {
    AdjustTargetList single;
    single.targets.push_back(row);
    return serializeAdjustTargets(single);
}

bool continuousMode(const std::optional<TargetSearchSetup>& setup) {
    return setup && setup->activeMode == TargetSearchMode::continuous;
}

// Pills survive a switch to a continuous range.
void keepDiscretePart(const std::optional<TargetSearchSetup>& before,
                      std::optional<TargetSearchSetup>& after) {
    // A setup that came out discrete keeps its own new pills; only a continuous one takes over the
    // earlier part.
    if (before && before->discrete && continuousMode(after)) {
        after->discrete = before->discrete;
    }
}

// Where the row's indicator stands: the center of an active range, else the current pill.
std::optional<ResolvedTargetValue> indicatorValue(const CapturedTarget& row) {
    if (!row.searchSetup) {
        return std::nullopt;
    }
    if (row.searchSetup->activeMode == TargetSearchMode::continuous &&
        row.searchSetup->continuous) {
        return row.searchSetup->continuous->center;
    }
    if (const DiscreteSearchSetup* discrete = activeDiscreteSearchSetup(*row.searchSetup)) {
        return discrete->current;
    }
    return std::nullopt;
}

std::optional<ResolvedTargetValue> liveSearchValue(HostAdapter& adapter,
                                                   const TargetIdentity& identity) {
    const std::optional<double> value = adapter.getTargetValue(identity);
    if (!value) {
        return std::nullopt;
    }
    return adapter.resolveTargetSearchValue(identity, *value);
}

// A range around a discrete default of a continuous-capable parameter, by coordinate only;
// the host is probed for the exact range later.
bool applyProvisionalRange(HostAdapter& adapter, CapturedTarget& target) {
    // Nothing but an FX parameter whose active setup is discrete gets a provisional range.
    if (target.identity.kind != TargetKind::fxParameter || !target.searchSetup) {
        return false;
    }
    const DiscreteSearchSetup* discrete = activeDiscreteSearchSetup(*target.searchSetup);
    if (!discrete || !adapter.targetSearchCapabilities(target.identity).continuousCapable) {
        return false;
    }
    const ResolvedTargetValue current = discrete->current;
    const double coordinate = current.normalizedCoordinate;
    // A coordinate of 0.5 gives 0.38 to 0.62. Near an end the range is cut, not shifted: 0.05
    // gives 0 to 0.17, with the center no longer in the middle.
    const std::optional<ResolvedTargetValue> low = adapter.resolveTargetSearchCoordinate(
        target.identity, std::clamp(coordinate - kProvisionalHalfWidth, 0.0, 1.0));
    const std::optional<ResolvedTargetValue> high = adapter.resolveTargetSearchCoordinate(
        target.identity, std::clamp(coordinate + kProvisionalHalfWidth, 0.0, 1.0));
    // Both ends may resolve to the same step or coordinate, which would leave a range without
    // width. The target then keeps its discrete setup.
    if (!low || !high || hostResolvedTargetValuesEqual(*low, *high, 0.0)) {
        return false;
    }
    // The discrete part is left in place, so the pills are still there if the mode is switched
    // back.
    target.searchSetup->activeMode = TargetSearchMode::continuous;
    target.searchSetup->continuous = ContinuousSearchSetup{*low, *high, current};
    return true;
}

// What a row's resolution asks the host about: its track, its FX or its send, not the
// parameter. Rows that share it resolve alike.
std::string resolutionAddress(const TargetIdentity& identity) {
    std::string address;
    switch (identity.kind) {
    case TargetKind::trackVolume:
    case TargetKind::trackPan:
    case TargetKind::trackPhaseInvert:
        address = "t";
        address += identity.trackGuid.value_or("");
        // The sign keeps a missing track GUID apart from an empty one, which would otherwise give
        // the same text.
        address += identity.trackGuid ? "+" : "-";
        return address;
    case TargetKind::fxParameter:
    case TargetKind::fxWet:
        if (!identity.fxParameter) {
            return identity.kind == TargetKind::fxWet ? "w" : "f";
        }
        address = identity.kind == TargetKind::fxWet ? "W" : "F";
        // Only the sign of the parameter index goes into the address. Parameters 3 and 40 of one
        // FX share an answer, while a negative index gets one of its own.
        address += identity.fxParameter->parameterIndex < 0 ? "-" : "+";
        address += std::to_string(identity.fxParameter->chainLocation);
        address += '/';
        address += std::to_string(identity.fxParameter->fxSlot);
        address += '/';
        address += identity.fxParameter->trackGuid;
        address += '/';
        address += identity.fxParameter->fxGuid;
        return address;
    default:
        if (!identity.send) {
            return "s";
        }
        address = "S";
        address += std::to_string(identity.send->sendSlot);
        address += '/';
        address += identity.send->trackGuid;
        address += '/';
        address += identity.send->destinationTrackGuid;
        return address;
    }
}

} // namespace

TargetCaptureSession::TargetCaptureSession(HostAdapter& adapter) : adapter_(adapter) {}

// Leaves the remembered row resolution alone: removeUnresolvedRows compares its key and identities
// before relying on it, so it may outlive a visit to adjust mode.
void TargetCaptureSession::resetCaptureState() {
    captureEnabled_ = false;
    mixerWatchActive_ = false;
    ignoreNextProgrammaticChanges_ = false;
    suppressedTouchedId_.reset();
    lastSeenTouchedId_.reset();
    pendingRangeIds_.clear();
    pendingRangesArmed_ = false;
    probedTouch_.reset();
    refusal_.clear();
}

// Capture is off after entering; it has to be switched on by a separate call, which takes effect
// only while adjust mode is active.
void TargetCaptureSession::enterAdjust() {
    adjustActive_ = true;
    resetCaptureState();
}

void TargetCaptureSession::leaveAdjust() {
    adjustActive_ = false;
    resetCaptureState();
}

void TargetCaptureSession::setCaptureEnabled(bool enabled) {
    // A request to enable outside adjust mode falls through to the part below and so switches
    // capture off.
    if (enabled && adjustActive_) {
        // Starting again would suppress the control touched just now, so a repeated call changes
        // nothing.
        if (captureEnabled_) {
            return;
        }
        captureEnabled_ = true;
        mixerWatchActive_ = false;
        probedTouch_.reset();
        // Whatever was touched before capture began is not a capture.
        std::optional<std::string> touched = adapter_.currentTouchedTargetStableId();
        if (touched && adapter_.clearCurrentTouchedTarget()) {
            touched.reset();
        }
        // A touch the host could not clear is remembered as suppressed, and
        // captureTouchedFxParameter passes over it. Recording it as seen as well keeps it from
        // counting as a new touch.
        suppressedTouchedId_ = touched;
        lastSeenTouchedId_ = touched;
        // When the watch cannot begin now, tick tries again.
        mixerWatchActive_ = adapter_.beginNativeMixerTargetWatch();
        return;
    }
    ignoreNextProgrammaticChanges_ = false;
    if (captureEnabled_) {
        captureEnabled_ = false;
        mixerWatchActive_ = false;
        suppressedTouchedId_.reset();
        lastSeenTouchedId_.reset();
        probedTouch_.reset();
    }
}

void TargetCaptureSession::panelFocusReturned() {
    // Provisional ranges wait for this moment, because the exact range needs a probe that may
    // write to the control. The next tick in adjust mode then does the work, unless it ends
    // earlier with a discard or a removal.
    pendingRangesArmed_ = !pendingRangeIds_.empty();
    // A call that arrives in the middle of a host operation must not disturb the touch that
    // operation is working with.
    if (!captureEnabled_ || adapter_.operationDepth != 0) {
        return;
    }
    const HostAdapter::OperationDepthScope depth(adapter_);
    const std::optional<std::string> touched = adapter_.currentTouchedTargetStableId();
    // With the touch gone, both memories are dropped, so touching the same control again is a new
    // capture. If the host still reports the old touch, they stay and it is not captured a second
    // time.
    if (!touched || adapter_.clearCurrentTouchedTarget()) {
        suppressedTouchedId_.reset();
        lastSeenTouchedId_.reset();
    }
}

void TargetCaptureSession::ignoreNextProgrammaticTargetChanges() {
    ignoreNextProgrammaticChanges_ = true;
    // Makes the watch begin afresh, so that values written by the extension become its starting
    // point; the next tick does this when capture is on.
    mixerWatchActive_ = false;
}

void TargetCaptureSession::discardCurrentProgrammaticTargetChanges(
    bool resetTouched, const std::optional<std::string>& lastSeenId) {
    ignoreNextProgrammaticChanges_ = false;
    // The watch walks every track of the project: it runs only while capture is on, and turning
    // capture on begins it afresh.
    mixerWatchActive_ = captureEnabled_ && adapter_.beginNativeMixerTargetWatch();
    // Takes whatever change the new watch reports at once and drops it, so that it is not captured
    // on the next tick.
    if (mixerWatchActive_) {
        (void)adapter_.captureChangedNativeMixerTarget();
    }
    std::optional<std::string> touched = adapter_.currentTouchedTargetStableId();
    // With resetTouched the current touch is cleared or suppressed, as when capture starts.
    // Without it, the control named by lastSeenId counts as already seen: the user did touch it,
    // and only the probe's own writes are to be passed over.
    if (resetTouched) {
        if (touched && adapter_.clearCurrentTouchedTarget()) {
            touched.reset();
        }
        suppressedTouchedId_ = touched;
        lastSeenTouchedId_ = touched;
        return;
    }
    suppressedTouchedId_.reset();
    if (lastSeenId) {
        lastSeenTouchedId_ = lastSeenId;
    }
}

TargetCaptureResult TargetCaptureSession::refuse(std::string message,
                                                 std::optional<std::string> stableId) {
    refusal_ = std::move(message);
    return {TargetCaptureStatus::refused, std::move(stableId)};
}

TargetCaptureResult TargetCaptureSession::refuseUnrestored(const TargetIdentity& identity,
                                                           const TargetProbeReport& probe,
                                                           std::string stableId) {
    // Keeps the control and the value it had before the probe, for as long as the refusal is
    // current; the next tick clears it.
    unrestored_ = UnrestoredProbe{identity, probe.hostValueBefore};
    return refuse(std::string(kTargetProbeRestoreFailedMessage), std::move(stableId));
}

// Only rows whose identity no longer resolves go: a control that cannot be read right now (a
// plug-in that failed to load) keeps its row and its search setup.
std::optional<TargetCaptureResult>
TargetCaptureSession::removeUnresolvedRows(AdjustTargetList& list) {
    const HostAdapter::ControlOperation operation(adapter_);
    const std::optional<std::string> key = adapter_.targetResolutionKey();
    // The stored answer holds only for the same key and the same identities in the same order.
    // Adding, removing or reordering rows therefore leads to a new resolution even when nothing
    // moved in the host.
    if (key && resolvedRows_ && resolvedRows_->key == *key &&
        std::equal(list.targets.begin(), list.targets.end(), resolvedRows_->identities.begin(),
                   resolvedRows_->identities.end(),
                   [](const CapturedTarget& row, const TargetIdentity& identity) {
                       return row.identity == identity;
                   })) {
        return std::nullopt;
    }
    resolvedRows_.reset();
    // The rows are copied only when one goes. Each track, FX or send is asked about once,
    // however many rows it holds.
    std::vector<bool> resolved;
    resolved.reserve(list.targets.size());
    {
        const HostAdapter::ReadBatch batch(adapter_);
        std::unordered_map<std::string, bool> addresses;
        for (const CapturedTarget& row : list.targets) {
            // The first row of an address asks the host and the others copy its answer. Ten
            // parameters of one FX cost one resolution.
            const auto [place, first] = addresses.try_emplace(resolutionAddress(row.identity));
            if (first) {
                place->second = resolveTarget(row.identity, adapter_).status ==
                                TargetResolutionStatus::resolved;
            }
            resolved.push_back(place->second);
        }
    }
    if (std::find(resolved.begin(), resolved.end(), false) == resolved.end()) {
        // Kept while nothing they were resolved from moves: a doubt or a change during the
        // resolution moves the key.
        if (key && adapter_.targetResolutionKey() == key && operation.current()) {
            resolvedRows_ = ResolvedRows{*key, {}};
            for (const CapturedTarget& row : list.targets) {
                resolvedRows_->identities.push_back(row.identity);
            }
        }
        return std::nullopt;
    }
    // The answers may belong to another project: remove and store nothing then.
    if (!operation.current()) {
        return TargetCaptureResult{};
    }
    AdjustTargetList kept;
    kept.rangeFollowsCenter = list.rangeFollowsCenter;
    for (std::size_t k = 0; k < list.targets.size(); ++k) {
        if (resolved[k]) {
            kept.targets.push_back(list.targets[k]);
        }
    }
    // Ids of removed rows must not stay pending, or a row captured later under the same id would
    // be probed without need.
    std::erase_if(pendingRangeIds_,
                  [&](const std::string& id) { return findRow(kept, id) == kept.targets.end(); });
    (void)adapter_.saveAdjustTargets(kept);
    list = std::move(kept);
    return TargetCaptureResult{TargetCaptureStatus::removed, std::nullopt};
}

std::optional<TargetCaptureResult> TargetCaptureSession::fixPendingRanges(AdjustTargetList& list) {
    const HostAdapter::ControlOperation operation(adapter_);
    // Disarmed before the work starts, so one return of focus leads to one round of probing
    // whatever its outcome.
    pendingRangesArmed_ = false;
    AdjustTargetList copy = list;
    bool changed = false;
    // In list order, so that several pending rows are probed in a fixed order.
    for (CapturedTarget& row : copy.targets) {
        // A pending row that has been switched to discrete since then is not probed, and it is
        // forgotten with the rest at the end.
        if (!pendingRangeIds_.contains(row.stableId) || !continuousMode(row.searchSetup)) {
            continue;
        }
        const std::optional<TargetSearchSetup> before = row.searchSetup;
        const std::string beforeText = oneRowText(row);
        // The provisional setup is taken away so that initialization starts from nothing; it comes
        // back below if that fails.
        row.searchSetup.reset();
        TargetProbeReport probe;
        if (initializeDiscoveredTarget(row, adapter_, &probe)) {
            keepDiscretePart(before, row.searchSetup);
            changed = changed || oneRowText(row) != beforeText;
        } else {
            row.searchSetup = before;
        }
        // The host may now report the probed control as touched or moved. Marking it as seen here
        // keeps the next tick from capturing the probe.
        if (probe.hostWritten) {
            discardCurrentProgrammaticTargetChanges(false, row.stableId);
        }
        // Stops at once, leaving the other pending rows unprobed. The caller's list is untouched,
        // since the edits so far are in the copy.
        if (probe.restoreFailed) {
            pendingRangeIds_.clear();
            return refuseUnrestored(row.identity, probe, row.stableId);
        }
    }
    pendingRangeIds_.clear();
    // No result lets the tick go on to capture.
    if (!changed) {
        return std::nullopt;
    }
    // Checked before the save so that nothing goes into another project, and after it so that the
    // list is not changed for a project that was left meanwhile.
    if (operation.current() && adapter_.saveAdjustTargets(copy) && operation.current()) {
        list = std::move(copy);
        return TargetCaptureResult{TargetCaptureStatus::rangeReinitialized, std::nullopt};
    }
    return refuse(kRangeSaveRefusal, std::nullopt);
}

TargetCaptureResult TargetCaptureSession::tick(AdjustTargetList& list,
                                               AutomationTargetPolicy policy) {
    unrestored_.reset();
    if (!adjustActive_) {
        return {};
    }
    // This tick is given up to dropping the changes. With capture off there is nothing to drop,
    // and the flag is simply cleared below.
    if (ignoreNextProgrammaticChanges_ && captureEnabled_) {
        discardCurrentProgrammaticTargetChanges(true, std::nullopt);
        return {};
    }
    ignoreNextProgrammaticChanges_ = false;

    if (std::optional<TargetCaptureResult> removed = removeUnresolvedRows(list)) {
        return *removed;
    }
    // Stands before the capture check, so ranges still pending when capture was switched off are
    // probed too.
    if (pendingRangesArmed_) {
        if (std::optional<TargetCaptureResult> fixed = fixPendingRanges(list)) {
            return *fixed;
        }
    }
    if (!captureEnabled_) {
        return {};
    }

    // What is captured from here on belongs to the project this began in: a control read
    // before a project switch is never stored in the other project.
    const HostAdapter::ControlOperation operation(adapter_);
    if (!mixerWatchActive_) {
        mixerWatchActive_ = adapter_.beginNativeMixerTargetWatch();
    }
    if (mixerWatchActive_) {
        // A moved mixer control goes before a touched FX parameter. The touch is not lost: it is
        // looked at on a later tick.
        if (std::optional<CapturedTarget> changed = adapter_.captureChangedNativeMixerTarget()) {
            suppressedTouchedId_.reset();
            return capture(list, std::move(*changed), policy, operation);
        }
    }
    return captureTouchedFxParameter(list, policy, operation);
}

TargetCaptureResult
TargetCaptureSession::captureTouchedFxParameter(AdjustTargetList& list,
                                                AutomationTargetPolicy policy,
                                                const HostAdapter::ControlOperation& operation) {
    const std::optional<std::string> touched = adapter_.currentTouchedTargetStableId();
    if (!touched) {
        lastSeenTouchedId_.reset();
        return {};
    }
    // A suppressed touch stays so for as long as the host reports it; capturing another control
    // ends the suppression.
    if (touched == suppressedTouchedId_) {
        lastSeenTouchedId_ = touched;
        return {};
    }
    if (touched != lastSeenTouchedId_) {
        probedTouch_.reset();
        std::optional<CapturedTarget> target = adapter_.captureLastTouchedTarget();
        if (!target) {
            // A capture cut by a moving ground leaves the touch to the next tick.
            if (operation.current()) {
                // A touch gets two tries. The first failure leaves it unseen, so the next tick
                // reads it again; the second marks it as seen, and the ticks after that stop
                // asking.
                if (failedTouchedId_ == touched) {
                    lastSeenTouchedId_ = touched;
                }
                failedTouchedId_ = touched;
            }
            return {};
        }
        failedTouchedId_.reset();
        lastSeenTouchedId_ = target->stableId;
        suppressedTouchedId_.reset();
        return capture(list, std::move(*target), policy, operation);
    }
    // The same control touched again: a moved value re-centres its range.
    const bool probedThisTouch = probedTouch_ && probedTouch_->id == *touched;
    // The control still stands off its earlier value after the failed restore. Without this return
    // each tick would take that difference for a move and probe again; a new touch lifts the
    // block.
    if (probedThisTouch && probedTouch_->restoreFailed) {
        return {};
    }
    const auto row = findRow(list, *touched);
    // An automated control can move without being touched, so its movement does not re-centre
    // anything. A touched control without a row has nothing to re-centre.
    if (row == list.targets.end() || adapter_.targetHasAutomation(row->identity)) {
        return {};
    }
    const std::optional<ResolvedTargetValue> live = liveSearchValue(adapter_, row->identity);
    const std::optional<ResolvedTargetValue> indicator = indicatorValue(*row);
    // Rounding on the way through the host must not count as a move, or a resting control would be
    // captured on every tick.
    if (!live || !indicator ||
        hostResolvedTargetValuesEqual(*live, *indicator, kRoundingTolerance)) {
        return {};
    }
    // The first move after a touch goes to capture, which may probe. Once that probe has written
    // to the host, further moves of the same touch only follow, so the control is not written to
    // while it is in motion.
    if (probedThisTouch && continuousMode(row->searchSetup) && row->searchSetup->continuous) {
        return followProbedRange(list, static_cast<std::size_t>(row - list.targets.begin()), *live,
                                 operation);
    }
    return capture(list, *row, policy, operation);
}

// A control that moves on after this touch probed its range is followed without writing to
// it: the center moves, and the probed range goes along, keeping its width, once the center
// leaves it. Only a moved range is stored; the center is the control's live value, which a
// load takes again anyway, so a control under modulation costs no save per tick.
TargetCaptureResult
TargetCaptureSession::followProbedRange(AdjustTargetList& list, std::size_t rowIndex,
                                        const ResolvedTargetValue& live,
                                        const HostAdapter::ControlOperation& operation) {
    refusal_.clear();
    const CapturedTarget& row = list.targets[rowIndex];
    CapturedTarget followed = row;
    ContinuousSearchSetup& continuous = *followed.searchSetup->continuous;
    const TargetSearchCapabilities capabilities = adapter_.targetSearchCapabilities(row.identity);
    const auto resolver = [&](double coordinate) {
        return adapter_.resolveTargetSearchCoordinate(row.identity, coordinate);
    };
    // When the move with its range is refused, the center alone follows, and the range stays where
    // it was.
    if (!moveContinuousCenter(continuous, live, capabilities, resolver, true).applied) {
        applyExternalContinuousReadback(continuous, live);
    }
    const ContinuousSearchSetup& before = *row.searchSetup->continuous;
    const bool rangeMoved =
        continuous.minimum != before.minimum || continuous.maximum != before.maximum;
    // Copied because the row it comes from is replaced before the result is returned.
    const std::string id = row.stableId;
    if (!operation.current()) {
        return refuse(kInterruptedRefusal, id);
    }
    if (rangeMoved) {
        AdjustTargetList updated = list;
        updated.targets[rowIndex] = followed;
        if (!adapter_.saveAdjustTargets(updated)) {
            return refuse(kSaveRefusal, id);
        }
        if (!operation.current()) {
            return refuse(kSavedButChangedRefusal, id);
        }
    }
    // Reached without a save when only the center moved, so the caller's list can be ahead of the
    // stored one by that center.
    list.targets[rowIndex] = std::move(followed);
    return {TargetCaptureStatus::refreshed, id};
}

TargetCaptureResult TargetCaptureSession::addCapturedTarget(AdjustTargetList& list,
                                                            CapturedTarget target,
                                                            AutomationTargetPolicy policy) {
    // Needs neither adjust mode nor capture to be on, and brings its own operation, as no tick is
    // around it.
    const HostAdapter::ControlOperation operation(adapter_);
    return capture(list, std::move(target), policy, operation);
}

TargetCaptureResult TargetCaptureSession::capture(AdjustTargetList& list, CapturedTarget target,
                                                  AutomationTargetPolicy policy,
                                                  const HostAdapter::ControlOperation& operation) {
    refusal_.clear();
    if (target.stableId.empty()) {
        target.stableId = stableTargetId(target.identity);
    }
    const std::string id = target.stableId;

    const auto existing = findRow(list, id);
    const bool isNew = existing == list.targets.end();
    bool wasHidden = false;
    bool wasNotParticipating = false;
    // Capturing a control that has a row already brings it back into view and into the search,
    // whatever the row said before.
    target.participates = true;
    target.hidden = false;
    if (isNew) {
        target.automationPolicy = policy;
    } else {
        // The row's own policy and setup win over the captured ones; the policy passed in is for
        // new rows.
        target.automationPolicy = existing->automationPolicy;
        target.searchSetup = existing->searchSetup;
        wasHidden = existing->hidden;
        wasNotParticipating = !existing->participates;
    }

    // A row in discrete mode keeps its pills, and an automated one its range: both are only
    // resolved again, not initialized.
    const bool freshRange = isNew || (continuousMode(target.searchSetup) &&
                                      !adapter_.targetHasAutomation(target.identity));
    const std::optional<TargetSearchSetup> before = target.searchSetup;
    TargetProbeReport probe;
    const bool resolved = freshRange ? initializeDiscoveredTarget(target, adapter_, &probe)
                                     : resolveTargetSearchSetup(target, adapter_);
    // Handled before any refusal below, because a probe that failed may have written to the host
    // as well. The note about this touch is what later sends its moves to followProbedRange.
    if (probe.hostWritten) {
        discardCurrentProgrammaticTargetChanges(false, id);
        probedTouch_ = ProbedTouch{id, probe.restoreFailed};
    }
    if (probe.restoreFailed) {
        return refuseUnrestored(target.identity, probe, id);
    }
    if (!resolved && !operation.current()) {
        return refuse(kInterruptedRefusal, id); // the reads failed because the ground moved
    }
    if (!resolved) {
        return refuse(target.identity.kind == TargetKind::fxWet
                          ? fxWetDiscoveryRefusalMessage(target)
                          : std::string(kInitializationRefusal),
                      id);
    }

    // Must come before keepDiscretePart, which acts only on a setup already in continuous mode.
    const bool provisional = freshRange && applyProvisionalRange(adapter_, target);
    keepDiscretePart(before, target.searchSetup);
    if (!operation.current()) {
        return refuse(kInterruptedRefusal, id);
    }

    // Works on a copy, so a refused save leaves the caller's list as it was.
    AdjustTargetList updated = list;
    if (isNew) {
        updated.targets.insert(updated.targets.begin(), target);
    } else {
        *findRow(updated, id) = target;
    }
    if (!adapter_.saveAdjustTargets(updated)) {
        return refuse(kSaveRefusal, id);
    }
    if (!operation.current()) {
        return refuse(kSavedButChangedRefusal, id);
    }
    list = std::move(updated);
    // A provisional range is noted for probing when focus returns; any other outcome settles the
    // row and takes it off that list.
    if (provisional) {
        pendingRangeIds_.insert(id);
    } else {
        pendingRangeIds_.erase(id);
    }
    TargetCaptureStatus status = TargetCaptureStatus::refreshed;
    // The first that fits is reported: a row that was both hidden and not participating comes back
    // as shown again, even if its range was initialized anew as well.
    if (isNew) {
        status = TargetCaptureStatus::added;
    } else if (wasHidden) {
        status = TargetCaptureStatus::shownAgain;
    } else if (wasNotParticipating) {
        status = TargetCaptureStatus::participatesAgain;
    } else if (freshRange) {
        status = TargetCaptureStatus::rangeReinitialized;
    }
    return {status, id};
}

} // namespace tonvik
