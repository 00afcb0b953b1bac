/*
 * Answers the host's calls on tracks, FX, sends, control values, undo and stored data out of
 * in-memory projects, mainly the active one. Methods that can fail open a Call under their own
 * name and give a false, empty or default result when it fails. Control writes go through
 * setTargetValue, which fits the value to the control and logs it in `writes`. Touched FX controls
 * are captured by the project's touchedId, while mixer controls need a snapshot from
 * beginNativeMixerTargetWatch before captureChangedNativeMixerTarget can find a change. Targets
 * and histograms are kept as text and parsed again on load.
 */
#include "tests/support/FakeHostAdapter.h"

#include "model/AdjustTargetText.h"
#include "model/NumberText.h"
#include "model/TargetDiscovery.h"
#include "model/TargetIdentity.h"
#include "model/VoteHistogramText.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tonvik::fake {

namespace {

constexpr double kMixerWatchTolerance = 1e-6;

// Defined by exclusion, so a kind added to TargetKind counts as a mixer kind unless it is named
// here.
bool isMixerKind(TargetKind kind) {
    return kind != TargetKind::fxParameter && kind != TargetKind::fxWet;
}

} // namespace

// --- Targets and automation ---

bool FakeHostAdapter::trackExists(const std::string& trackGuid) {
    const Call call = enter("trackExists");
    const std::vector<std::string>& tracks = activeProject().tracks;
    return !call.fails() && std::find(tracks.begin(), tracks.end(), trackGuid) != tracks.end();
}

// The slot is the zero-based place in the track's chain, the same numbering fxSlotExists checks. A
// GUID listed twice gives its first place.
std::optional<std::int32_t> FakeHostAdapter::findFxSlotByGuid(const std::string& trackGuid,
                                                              const std::string& fxGuid) {
    const Call call = enter("findFxSlotByGuid");
    const auto chain = activeProject().fx.find(trackGuid);
    if (call.fails() || chain == activeProject().fx.end()) {
        return std::nullopt;
    }
    const auto found = std::find(chain->second.begin(), chain->second.end(), fxGuid);
    if (found == chain->second.end()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(found - chain->second.begin());
}

bool FakeHostAdapter::fxSlotExists(const std::string& trackGuid, std::int32_t fxSlot) {
    const Call call = enter("fxSlotExists");
    const auto chain = activeProject().fx.find(trackGuid);
    // The order of the tests matters: `chain` may be dereferenced only once it is known not to be
    // end(). A chain of two FX has slots 0 and 1.
    return !call.fails() && chain != activeProject().fx.end() && fxSlot >= 0 &&
           static_cast<std::size_t>(fxSlot) < chain->second.size();
}

std::optional<std::int32_t> FakeHostAdapter::resolveSendSlot(const MixerSendAddress& send) {
    const Call call = enter("resolveSendSlot");
    const auto sends = activeProject().sends.find(send.trackGuid);
    if (call.fails() || sends == activeProject().sends.end()) {
        return std::nullopt;
    }
    // A destination GUID outranks the slot number, so a send is still found after its place has
    // changed: with sends [A, B], destination B and sendSlot 0 give 1. A GUID that is not in the
    // list fails and does not fall back to the slot.
    if (!send.destinationTrackGuid.empty()) {
        const auto found =
            std::find(sends->second.begin(), sends->second.end(), send.destinationTrackGuid);
        if (found == sends->second.end()) {
            return std::nullopt;
        }
        return static_cast<std::int32_t>(found - sends->second.begin());
    }
    // With no destination to match, the slot is returned as given once it is in range.
    if (send.sendSlot < 0 || static_cast<std::size_t>(send.sendSlot) >= sends->second.size()) {
        return std::nullopt;
    }
    return send.sendSlot;
}

bool FakeHostAdapter::targetHasAutomation(const TargetIdentity& target) {
    const Call call = enter("targetHasAutomation");
    const FakeControl* found = findControl(target);
    return !call.fails() && found && found->automated;
}

// An unknown control and a failing call both give 0, which a caller cannot tell from a control
// whose stored capability is 0.
std::int32_t FakeHostAdapter::automationWriteCapability(const TargetIdentity& target) {
    const Call call = enter("automationWriteCapability");
    const FakeControl* found = findControl(target);
    return call.fails() || !found ? 0 : found->automationWriteCapability;
}

std::string FakeHostAdapter::automationWriteUnsupportedReason(const TargetIdentity& target) {
    const Call call = enter("automationWriteUnsupportedReason");
    const FakeControl* found = findControl(target);
    return call.fails() || !found ? std::string() : found->automationUnsupportedReason;
}

// --- Project ---

std::uint64_t FakeHostAdapter::currentProjectIdentity() {
    const Call call = enter("currentProjectIdentity");
    // The first check of a guarded section holds for all of it, as on REAPER.
    if (operationDepth > 0 && (!checkedProject_ || checkedProject_->generation != generation)) {
        // A record of the current generation is kept, so later checks in the same section do not
        // replace it; one from another generation is. Outside a section nothing is recorded.
        checkedProject_ = CheckedProject{activeProject_, generation};
    }
    return activeProject_;
}

// An open project without a name still gets a text, so an empty result means a failing call, an
// unknown identity or a closed project.
std::string FakeHostAdapter::projectDisplayName(std::uint64_t projectIdentity) {
    const Call call = enter("projectDisplayName");
    if (call.fails()) {
        return {};
    }
    for (const FakeProject& candidate : projects_) {
        if (candidate.identity == projectIdentity && !candidate.closed) {
            // As REAPER names a tab without a file.
            return candidate.name.empty() ? "Untitled project" : candidate.name;
        }
    }
    return {};
}

bool FakeHostAdapter::activateProject(std::uint64_t projectIdentity) {
    const Call call = enter("activateProject");
    const bool known = std::any_of(projects_.begin(), projects_.end(), [&](const FakeProject& p) {
        return p.identity == projectIdentity && !p.closed;
    });
    if (call.fails() || !known || refusedActivation == projectIdentity) {
        return false;
    }
    // With this flag set the call reports success although the active project stays as it was,
    // which a caller notices only by asking for the current identity.
    if (!activationKeepsActiveProject) {
        activeProject_ = projectIdentity;
    }
    // A guarded section that activates a tab goes on in that tab.
    if (operationDepth > 0) {
        // Records activeProject_ and not the requested identity, so the section stays tied to the
        // project that is really active when the switch was held back.
        checkedProject_ = CheckedProject{activeProject_, generation};
    }
    return true;
}

// The track is taken from the first address part present: FX parameter, then track, then send. A
// send gives the name of its source track, not its destination. A track without an entry gives an
// empty name.
std::string FakeHostAdapter::currentTrackName(const TargetIdentity& target) {
    const Call call = enter("currentTrackName");
    std::string guid;
    if (target.fxParameter) {
        guid = target.fxParameter->trackGuid;
    } else if (target.trackGuid) {
        guid = *target.trackGuid;
    } else if (target.send) {
        guid = target.send->trackGuid;
    }
    const auto found = activeProject().trackNames.find(guid);
    return found == activeProject().trackNames.end() ? std::string() : found->second;
}

std::optional<std::uint64_t> FakeHostAdapter::projectTargetBrowserRevision() {
    const Call call = enter("projectTargetBrowserRevision");
    return call.fails() ? std::nullopt : activeProject().targetBrowserRevision;
}

// Beginning and ending a block are logged even if the Call fails, so the log shows what was asked
// for, along with the project active at that moment.
void FakeHostAdapter::beginUndoBlock() {
    const Call call = enter("beginUndoBlock");
    undoLog.push_back({true, {}, false, activeProject_});
}

void FakeHostAdapter::endUndoBlock(const std::string& description, bool flag) {
    const Call call = enter("endUndoBlock");
    // undoBlocks holds just the descriptions of ended blocks; undoLog holds begins and ends in the
    // order they came, which openUndoBlocks needs.
    undoBlocks.push_back(description);
    undoLog.push_back({false, description, flag, activeProject_});
}

// Begins minus ends over the whole log, whatever the project: begin, begin, end gives 1. Zero
// means balanced, and a negative result means more ends than begins.
std::int64_t FakeHostAdapter::openUndoBlocks() const {
    std::int64_t depth = 0;
    for (const FakeUndoEvent& event : undoLog) {
        depth += event.begin ? 1 : -1;
    }
    return depth;
}

// --- Values ---

std::optional<double> FakeHostAdapter::getTargetValue(const TargetIdentity& target) {
    const Call call = enter("getTargetValue");
    const FakeControl* found = findControl(target);
    if (call.fails() || !found) {
        return std::nullopt;
    }
    // An envelope value hides the control's own value: with value 0.5 and envelope value 0.8, an
    // automated control reads 0.8 even after setTargetValue has changed the 0.5. An automated
    // control without an envelope value reads as its own value.
    return found->automated && found->envelopeValue ? found->envelopeValue : found->value;
}

std::string FakeHostAdapter::plainValueLabel(double value) {
    return formatSignificantDigits(value, 6);
}

std::string FakeHostAdapter::targetValueLabel(const TargetIdentity& target, double value) {
    const Call call = enter("targetValueLabel");
    const FakeControl* found = findControl(target);
    if (call.fails() || !found) {
        return {};
    }
    return found->label ? found->label(value) : plainValueLabel(value);
}

// Failure is not reported here; an unknown control gets default capabilities.
TargetSearchCapabilities FakeHostAdapter::targetSearchCapabilities(const TargetIdentity& target) {
    const Call call = enter("targetSearchCapabilities");
    const FakeControl* found = findControl(target);
    return found ? found->capabilities : TargetSearchCapabilities{};
}

std::optional<ResolvedTargetValue>
FakeHostAdapter::resolveTargetSearchValue(const TargetIdentity& target, double value) {
    const Call call = enter("resolveTargetSearchValue");
    const FakeControl* found = findControl(target);
    if (call.fails() || !found) {
        return std::nullopt;
    }
    double placed = value;
    std::optional<std::int64_t> step;
    // A stepped control moves to its nearest step before the value is resolved. On a tie the step
    // listed first wins: steps 0, 0.5 and 1 with value 0.25 give 0. A value that is not finite has
    // no usable distance to a step and is passed on unsnapped.
    if (!found->steps.empty() && std::isfinite(value)) {
        const auto nearest =
            std::min_element(found->steps.begin(), found->steps.end(), [&](double a, double b) {
                return std::abs(a - value) < std::abs(b - value);
            });
        placed = *nearest;
        step = nearest - found->steps.begin();
    }
    // The HostAdapter qualifier is needed: without it this method would call itself without end.
    std::optional<ResolvedTargetValue> resolved =
        HostAdapter::resolveTargetSearchValue(target, placed);
    if (!resolved) {
        return std::nullopt;
    }
    // The index in `steps`, left empty when no step was chosen.
    resolved->stepIdentity = step;
    // On a decibel scale distances are measured in dB, so a value of 0.5 lies at about -6.02. Zero
    // and below have no logarithm and take the lowest distance instead.
    if (found->decibelScale) {
        resolved->distanceCoordinate = resolved->value > 0.0 ? 20.0 * std::log10(resolved->value)
                                                             : found->capabilities.distanceMinimum;
    }
    return resolved;
}

std::optional<ResolvedTargetValue>
FakeHostAdapter::resolveTargetSearchDistanceCoordinate(const TargetIdentity& target,
                                                       double distance) {
    const Call call = enter("resolveTargetSearchDistanceCoordinate");
    const FakeControl* found = findControl(target);
    if (call.fails() || !found) {
        return std::nullopt;
    }
    // The inverse of the decibel conversion in resolveTargetSearchValue: a distance of -20 becomes
    // 0.1. Going through that method applies the same snapping, and enters a second Call that can
    // fail on its own.
    return resolveTargetSearchValue(target, found->decibelScale ? std::pow(10.0, distance / 20.0)
                                                                : distance);
}

std::vector<ResolvedTargetValue>
FakeHostAdapter::reliableDiscreteTargetValues(const TargetIdentity& target) {
    const Call call = enter("reliableDiscreteTargetValues");
    const FakeControl* found = findControl(target);
    std::vector<ResolvedTargetValue> values;
    if (call.fails() || !found) {
        return values;
    }
    // Copied so that the loop does not depend on the control while each step goes through another
    // host call.
    const std::vector<double> steps = found->steps;
    for (double step : steps) {
        // A step that does not resolve is left out, so the result can be shorter than `steps`.
        if (std::optional<ResolvedTargetValue> resolved = resolveTargetSearchValue(target, step)) {
            values.push_back(std::move(*resolved));
        }
    }
    return values;
}

bool FakeHostAdapter::setTargetValue(const TargetIdentity& target, double value) {
    const Call call = enter("setTargetValue");
    FakeControl* found = findControl(target);
    // Refused before anything is changed or logged. NaN has to be stopped here because std::clamp
    // would let it through.
    if (call.fails() || !found || !found->writable || !std::isfinite(value)) {
        return false;
    }
    const double minimum = found->capabilities.legalMinimum;
    const double maximum = found->capabilities.legalMaximum;
    double taken = std::clamp(value, minimum, maximum);
    if (found->writeGrid > 0.0) {
        // Grid points count from the minimum, not from zero: with minimum -1 and grid 0.3, a value
        // of 0 becomes -0.1. Rounding can pass the maximum, hence the second clamp: range 0 to 1
        // with grid 0.6 turns 1 into 1.2 and back into 1.
        taken = std::clamp(minimum +
                               std::round((taken - minimum) / found->writeGrid) * found->writeGrid,
                           minimum, maximum);
    }
    // Steps come last, so a stepped control ends on one of its steps whatever the grid gave.
    // `taken` is assigned after the search is over, so all comparisons use the same value.
    if (!found->steps.empty()) {
        taken =
            *std::min_element(found->steps.begin(), found->steps.end(), [&](double a, double b) {
                return std::abs(a - taken) < std::abs(b - taken);
            });
    }
    // Comes before the assignment, while the control still holds its old value.
    noteWinnerUndoWrite(*found);
    // A control that ignores writes still logs the write and returns true; only reading the value
    // back shows that it did not take.
    if (!found->ignoresWrites) {
        found->value = taken;
    }
    // Logs the fitted value, not the one asked for.
    writes.push_back({activeProject_, found->capture.stableId, taken});
    return true;
}

// The automation policy and the listen window have no effect here. A successful call enters
// setTargetValue as well, so either Call can make it fail.
bool FakeHostAdapter::applyWinnerValue(const TargetIdentity& target, double value,
                                       AutomationTargetPolicy, const ResolvedListenWindow&) {
    const Call call = enter("applyWinnerValue");
    return !call.fails() && setTargetValue(target, value);
}

// --- Transport and touched-control capture ---

void FakeHostAdapter::dispatchTransportPlayStop() {
    const Call call = enter("dispatchTransportPlayStop");
    transport.playing = !transport.playing;
}

// Empty both on failure and when nothing has been touched.
std::optional<std::string> FakeHostAdapter::currentTouchedTargetStableId() {
    const Call call = enter("currentTouchedTargetStableId");
    if (call.fails()) {
        return std::nullopt;
    }
    return activeProject().touchedId;
}

bool FakeHostAdapter::clearCurrentTouchedTarget() {
    const Call call = enter("clearCurrentTouchedTarget");
    // Without forgetsTouchedTarget the request is turned down and the touched id stays.
    if (call.fails() || !forgetsTouchedTarget) {
        return false;
    }
    activeProject().touchedId.reset();
    return true;
}

std::optional<CapturedTarget> FakeHostAdapter::captureLastTouchedTarget() {
    const Call call = enter("captureLastTouchedTarget");
    const std::optional<std::string>& touched = activeProject().touchedId;
    if (call.fails() || !touched) {
        return std::nullopt;
    }
    const auto found = activeProject().controls.find(*touched);
    // Only FX controls are captured this way; a touched mixer control gives nothing here and is
    // left to the watch methods below. The end() test must come first, as the others dereference
    // the iterator.
    if (found == activeProject().controls.end() ||
        isMixerKind(found->second.capture.identity.kind) ||
        !canCaptureTarget(found->second.capture.identity)) {
        return std::nullopt;
    }
    return found->second.capture;
}

bool FakeHostAdapter::beginNativeMixerTargetWatch() {
    const Call call = enter("beginNativeMixerTargetWatch");
    // Cleared before the failure check, so a failed start leaves no old snapshot to compare with.
    mixerWatch_.clear();
    if (call.fails()) {
        return false;
    }
    for (const auto& [id, candidate] : activeProject().controls) {
        // Controls without a value are left out, and one that gains a value later is not watched
        // until the next start. With no readable mixer control at all, the start returns false.
        if (isMixerKind(candidate.capture.identity.kind) && candidate.value) {
            mixerWatch_[id] = *candidate.value;
        }
    }
    return !mixerWatch_.empty();
}

std::optional<CapturedTarget> FakeHostAdapter::captureChangedNativeMixerTarget() {
    const Call call = enter("captureChangedNativeMixerTarget");
    if (call.fails()) {
        return std::nullopt;
    }
    for (auto& [id, watched] : mixerWatch_) {
        const auto found = activeProject().controls.find(id);
        // A control that has gone or lost its value is passed over but stays in the snapshot, so
        // it can still be reported if it returns with another value.
        if (found == activeProject().controls.end() || !found->second.value) {
            continue;
        }
        if (std::abs(*found->second.value - watched) > kMixerWatchTolerance) {
            // Moving the baseline makes a change count once. The loop stops at the first change,
            // so two moved controls take two calls. Smaller moves leave the baseline alone and
            // therefore add up until they pass the tolerance.
            watched = *found->second.value;
            return found->second.capture;
        }
    }
    return std::nullopt;
}

// --- Persistence ---

AdjustTargetList FakeHostAdapter::loadAdjustTargets() {
    const Call call = enter("loadAdjustTargets");
    // A copy, as the stored text may be replaced further down.
    const std::optional<std::string> text = activeProject().storedTargetsText;
    if (call.fails() || !text) {
        return {};
    }
    AdjustTargetList list = deserializeAdjustTargets(*text);
    if (!loadResolvesStoredTargets) {
        return list;
    }
    AdjustTargetList resolved = resolvedAdjustTargets(list, *this);
    std::string resolvedText = serializeAdjustTargets(resolved);
    // Both sides are freshly serialized, so the record is rewritten only if resolving changed a
    // target, not because the stored text was laid out differently. A load that does rewrite it
    // counts as a save.
    if (resolvedText != serializeAdjustTargets(list)) {
        activeProject().storedTargetsText = std::move(resolvedText);
        ++activeProject().targetSaves;
    }
    return resolved;
}

std::optional<std::string> FakeHostAdapter::storedAdjustTargetsText() {
    const Call call = enter("storedAdjustTargetsText");
    if (call.fails()) {
        return std::nullopt;
    }
    return activeProject().storedTargetsText;
}

VoteHistogramMap FakeHostAdapter::loadVoteHistograms() {
    const Call call = enter("loadVoteHistograms");
    return call.fails() ? VoteHistogramMap()
                        : deserializeVoteHistograms(activeProject().storedHistogramsText);
}

std::optional<std::string> FakeHostAdapter::storedVoteHistogramsText() {
    const Call call = enter("storedVoteHistogramsText");
    const std::string& text = activeProject().storedHistogramsText;
    // Empty text stands for no stored histograms and is reported as no value.
    if (call.fails() || text.empty()) {
        return std::nullopt;
    }
    return text;
}

bool FakeHostAdapter::saveVoteHistograms(const VoteHistogramMap& histograms) {
    const Call call = enter("saveVoteHistograms");
    // A refused map leaves the earlier text and the save count as they were.
    if (call.fails() || !voteHistogramsStorable(histograms)) {
        return false;
    }
    // As REAPER's adapter: what the storable check lets through is written as it is.
    activeProject().storedHistogramsText = voteHistogramWriter_.write(histograms);
    ++activeProject().histogramSaves;
    return true;
}

bool FakeHostAdapter::saveAdjustTargets(const AdjustTargetList& list) {
    const Call call = enter("saveAdjustTargets");
    if (call.fails() || !adjustTargetsStorable(list)) {
        return false;
    }
    std::string text = serializeAdjustTargets(list);
    const std::optional<AdjustTargetList> readBack = deserializeAdjustTargetsChecked(text);
    // The text must survive a round trip before it is stored. Throwing here keeps the earlier
    // record and sets a broken reader apart from an ordinary refusal, which returns false.
    if (!readBack || serializeAdjustTargets(*readBack) != text) {
        throw std::logic_error("the adjust-target reader does not read back what was written");
    }
    activeProject().storedTargetsText = std::move(text);
    ++activeProject().targetSaves;
    return true;
}

// A failing call gives a default request, which looks the same as a stored default.
CandidateAppliedGainRequest FakeHostAdapter::loadOptimizerLevelTarget() {
    const Call call = enter("loadOptimizerLevelTarget");
    return call.fails() ? CandidateAppliedGainRequest() : activeProject().levelTarget;
}

bool FakeHostAdapter::saveOptimizerLevelTarget(const CandidateAppliedGainRequest& levelTarget) {
    const Call call = enter("saveOptimizerLevelTarget");
    if (call.fails()) {
        return false;
    }
    activeProject().levelTarget = levelTarget;
    return true;
}

} // namespace tonvik::fake

namespace tonvik::fake {

// As the project's record: stored whole, replaced as the preview changes, gone once cleared.
bool FakeHostAdapter::recordLivePreviewRestore(const LivePreviewRestoreRecord& record) {
    // Neither this nor the clearing below enters a Call, so a failing call cannot be reported from
    // them.
    activeProject().livePreviewRecord = record;
    return true;
}

bool FakeHostAdapter::clearLivePreviewRestore() {
    // Clearing with no record present changes nothing and still returns true.
    activeProject().livePreviewRecord.reset();
    return true;
}

} // namespace tonvik::fake
