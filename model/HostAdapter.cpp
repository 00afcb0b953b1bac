/*
 * Gives the host-facing operations their basic behaviour. Many are a fixed answer: an empty result
 * or a set default for a read, plain true or false for a request. Others build on simpler
 * operations: search values are resolved from a target's legal range and label, candidate and
 * winner writes end in setTargetValue, the render overloads narrow step by step to the one taking
 * candidates and a window, and render handles become zero-based indices. Resolving a search value
 * and loading a silenced pair call several operations in a row, so they hold a ControlOperation
 * and give up once the adapter's generation or the project changes.
 */
#include "model/HostAdapter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tonvik {

namespace {

// Handles are 1-based; a handle whose index does not fit the index type names no render.
std::optional<std::int32_t> handleIndex(std::uint64_t handle) {
    // The limit is tested on handle - 1, still in 64 bits, so the largest handle accepted is
    // 2147483648, which gives index 2147483647; 2147483649 is refused instead of being cut down to
    // a wrong index.
    if (handle == 0 ||
        handle - 1 > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
        return std::nullopt;
    }
    // Handle 1 names index 0, handle 5 names index 4.
    return static_cast<std::int32_t>(handle - 1);
}

} // namespace

// Notes the generation and project identity at the start of an operation; current() compares
// against these two. It keeps a reference to the adapter, so the adapter must outlive it.
HostAdapter::ControlOperation::ControlOperation(HostAdapter& adapter)
    : adapter_(adapter), generation_(adapter.generation), depth_(adapter),
      projectIdentity_(adapter.currentProjectIdentity()) {}

// Ask this after each call that could let the project or the adapter change, and drop the results
// gathered so far when it answers false. The generation goes first because it is a plain
// comparison, while the identity needs another call on the adapter.
bool HostAdapter::ControlOperation::current() const {
    if (adapter_.generation != generation_) {
        return false;
    }
    if (adapter_.currentProjectIdentity() != projectIdentity_) {
        return false;
    }
    // Compared a second time because the generation may have moved while the project identity was
    // being read; the first test alone would miss that.
    return adapter_.generation == generation_;
}

HostAdapter::~HostAdapter() = default;

// --- Norm Gain stage ---

NormGainStageDiscovery HostAdapter::discoverNormGainStage() {
    return {};
}
// A present count of zero, not an empty optional: a caller that tests for a value finds one.
std::optional<std::int32_t> HostAdapter::additionalNormGainStageCount() {
    return 0;
}
// No identity comes back, so a caller has no stage to read, set or remove afterwards. The stage
// writes below answer false in the same way, which keeps a caller from taking a change as made.
std::optional<NormGainStageIdentity> HostAdapter::appendNormGainStageToMaster() {
    return std::nullopt;
}
bool HostAdapter::removeInsertedNormGainStage(const NormGainStageIdentity&) {
    return false;
}
// Answers true with no undo step opened, so a winner can still be applied; endWinnerApplyUndo
// accordingly has nothing to close.
bool HostAdapter::beginWinnerApplyUndo(std::uint64_t) {
    return true;
}
void HostAdapter::endWinnerApplyUndo(std::uint64_t, bool) {}
std::optional<std::int32_t> HostAdapter::resolveNormGainStage(const NormGainStageIdentity&) {
    return std::nullopt;
}
std::optional<NormGainStageState>
HostAdapter::readNormGainStageState(const NormGainStageIdentity&) {
    return std::nullopt;
}
bool HostAdapter::setNormGainStageGainDb(const NormGainStageIdentity&, double) {
    return false;
}
bool HostAdapter::restoreNormGainStageGainAfterTemporaryPreview(const NormGainStageIdentity&,
                                                                double) {
    return false;
}
bool HostAdapter::setNormGainStageEnabled(const NormGainStageIdentity&, bool) {
    return false;
}
bool HostAdapter::restoreNormGainStageEnabledAfterTemporaryBypass(const NormGainStageIdentity&,
                                                                  bool) {
    return false;
}
bool HostAdapter::recordNormGainStageBypass(const NormGainStageIdentity&, bool) {
    return false;
}
// False means that no record was kept, so a caller cannot count on a later restore from it.
bool HostAdapter::recordLivePreviewRestore(const LivePreviewRestoreRecord&) {
    return false;
}
bool HostAdapter::clearLivePreviewRestore() {
    return false;
}

// --- FX instances and processor state ---

std::vector<FxInstanceReference> HostAdapter::enumerateEligibleFxInstances() {
    // An empty list leaves callers no instance to pass on; the calls below that take a reference
    // answer with no value or false for whichever one they get.
    return {};
}
std::optional<FxPluginIdentity> HostAdapter::revalidateFxInstance(const FxInstanceReference&) {
    return std::nullopt;
}
std::optional<std::string> HostAdapter::fxParameterIdent(const FxInstanceReference&, std::int32_t) {
    return std::nullopt;
}
std::optional<FxParameterIdentMatch> HostAdapter::fxParameterFromIdent(const FxInstanceReference&,
                                                                       const std::string&) {
    return std::nullopt;
}
std::optional<FxProcessorState> HostAdapter::captureFxProcessorState(const FxInstanceReference&) {
    return std::nullopt;
}
bool HostAdapter::applyFxProcessorState(const FxInstanceReference&, const FxProcessorState&) {
    return false;
}
std::optional<std::string> HostAdapter::userResourcePath() {
    return std::nullopt;
}

// --- Project identity and undo ---

std::uint64_t HostAdapter::currentProjectIdentity() {
    // With this constant answer the project comparison in ControlOperation always matches, and
    // only a change of generation can end an operation.
    return 0;
}
std::string HostAdapter::projectDisplayName(std::uint64_t) {
    return {};
}
bool HostAdapter::activateProject(std::uint64_t) {
    return false;
}
std::string HostAdapter::currentTrackName(const TargetIdentity&) {
    return {};
}
ProjectTargetBrowserTopology HostAdapter::enumerateProjectTargetBrowser() {
    return {};
}
// An empty optional rather than a fixed number: a constant revision would look like a browser that
// has not changed.
std::optional<std::uint64_t> HostAdapter::projectTargetBrowserRevision() {
    return std::nullopt;
}
void HostAdapter::beginUndoBlock() {}
void HostAdapter::endUndoBlock(const std::string&, bool) {}

// --- Target values, search mapping, candidate and winner writes ---

TargetSearchCapabilities HostAdapter::targetSearchCapabilities(const TargetIdentity&) {
    return {};
}

// Turns a raw value into one the target can take: clamped to the legal range, with its position in
// that range from 0 to 1 and its label. On a range of -24 to 24, -12 gives coordinate 12 / 48 =
// 0.25, and 30 is clamped to 24 with coordinate 1. Gives nothing for non-finite input or bounds,
// or when the operation is no longer current.
std::optional<ResolvedTargetValue>
HostAdapter::resolveTargetSearchValue(const TargetIdentity& target, double value) {
    const ControlOperation operation(*this);
    if (!operation.current()) {
        return std::nullopt;
    }
    const TargetSearchCapabilities capabilities = targetSearchCapabilities(target);
    // The capabilities may belong to another project by now, so they are dropped before their
    // bounds are used.
    if (!operation.current()) {
        return std::nullopt;
    }
    const double minimum = capabilities.legalMinimum;
    const double maximum = capabilities.legalMaximum;
    // This has to come before std::clamp, whose behaviour is undefined when the lower bound lies
    // above the upper one. Equal bounds pass.
    if (!std::isfinite(value) || !std::isfinite(minimum) || !std::isfinite(maximum) ||
        minimum > maximum) {
        return std::nullopt;
    }
    const double clamped = std::clamp(value, minimum, maximum);
    // A range of a single value has no width to divide by; its coordinate is 0.
    const double coordinate = maximum > minimum ? (clamped - minimum) / (maximum - minimum) : 0.0;
    // The label is made from the clamped value, so the text agrees with the number returned and
    // not with the one asked for.
    std::string label = targetValueLabel(target, clamped);
    if (!operation.current()) {
        return std::nullopt;
    }
    return ResolvedTargetValue{clamped, coordinate, std::nullopt, std::move(label), clamped};
}

// The inverse direction: a position from 0 to 1 becomes a value, which resolveTargetSearchValue
// then clamps and labels. The returned coordinate is worked out again from that value, so it may
// differ from the one passed in by rounding, and it is 0 for a range of a single value.
std::optional<ResolvedTargetValue>
HostAdapter::resolveTargetSearchCoordinate(const TargetIdentity& target, double coordinate) {
    const ControlOperation operation(*this);
    const TargetSearchCapabilities capabilities = targetSearchCapabilities(target);
    if (!operation.current()) {
        return std::nullopt;
    }
    // Negative zero compares equal to 0 and passes.
    if (!std::isfinite(coordinate) || coordinate < 0.0 || coordinate > 1.0) {
        return std::nullopt;
    }
    const double minimum = capabilities.legalMinimum;
    // Multiplies and adds with one rounding: 0.25 on -24 to 24 gives 0.25 x 48 - 24 = -12. The
    // bounds need no test here, since non-finite or reversed ones are refused by
    // resolveTargetSearchValue.
    const double value = std::fma(coordinate, capabilities.legalMaximum - minimum, minimum);
    std::optional<ResolvedTargetValue> resolved = resolveTargetSearchValue(target, value);
    // The nested call watches only its own span; this test covers the time since the outer
    // operation began, including the gap between the two.
    if (!operation.current()) {
        return std::nullopt;
    }
    return resolved;
}

std::optional<ResolvedTargetValue>
HostAdapter::resolveTargetSearchDistanceCoordinate(const TargetIdentity& target, double distance) {
    // The distance is used directly as a target value, so one outside the legal range is clamped
    // to the nearer bound.
    return resolveTargetSearchValue(target, distance);
}

std::vector<ResolvedTargetValue> HostAdapter::reliableDiscreteTargetValues(const TargetIdentity&) {
    return {};
}

// Agrees without storing the value. restoreCandidateTargetValue gets the value to write from its
// caller, so it needs nothing kept here.
bool HostAdapter::captureCandidateValueRollback(const TargetIdentity&, double,
                                                AutomationTargetPolicy,
                                                const ResolvedListenWindow&) {
    return true;
}
void HostAdapter::discardCandidateValueRollback(const TargetIdentity&) {}
// All or nothing: either each rollback is captured, or those already captured are given up and the
// answer is false. An empty list succeeds.
bool HostAdapter::captureCandidateValueRollbacks(const std::vector<CandidateValueRollback>& values,
                                                 const ResolvedListenWindow& window) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        const CandidateValueRollback& value = values[i];
        if (!captureCandidateValueRollback(value.target, value.value, value.automationPolicy,
                                           window)) {
            std::vector<TargetIdentity> captured;
            // Stops before i: if the third of four is refused, the first two are discarded and the
            // fourth is never asked for. The refused capture is not discarded, so
            // captureCandidateValueRollback must leave nothing behind when it answers false.
            for (std::size_t j = 0; j < i; ++j) {
                captured.push_back(values[j].target);
            }
            discardCandidateValueRollbacks(captured);
            return false;
        }
    }
    return true;
}
void HostAdapter::discardCandidateValueRollbacks(const std::vector<TargetIdentity>& targets) {
    for (const TargetIdentity& target : targets) {
        discardCandidateValueRollback(target);
    }
}
// Automation policy and window play no part here: the value goes straight to the target, and
// getCandidateTargetValue reads it back the same way.
bool HostAdapter::setCandidateTargetValue(const TargetIdentity& target, double value,
                                          AutomationTargetPolicy, const ResolvedListenWindow&) {
    return setTargetValue(target, value);
}
std::optional<double> HostAdapter::getCandidateTargetValue(const TargetIdentity& target,
                                                           AutomationTargetPolicy,
                                                           const ResolvedListenWindow&) {
    return getTargetValue(target);
}
bool HostAdapter::restoreCandidateTargetValue(const TargetIdentity& target, double value,
                                              AutomationTargetPolicy, const ResolvedListenWindow&) {
    return setTargetValue(target, value);
}
bool HostAdapter::captureWinnerValueRollback(const TargetIdentity&, AutomationTargetPolicy,
                                             const ResolvedListenWindow&) {
    return true;
}
// Writes the value the caller passes, as captureWinnerValueRollback keeps none; the caller must
// hold on to the old value itself.
bool HostAdapter::restoreWinnerValue(const TargetIdentity& target, double value,
                                     AutomationTargetPolicy, const ResolvedListenWindow&) {
    return setTargetValue(target, value);
}
void HostAdapter::discardWinnerValueRollback(const TargetIdentity&, AutomationTargetPolicy,
                                             const ResolvedListenWindow&) {}

// --- Listen window and global settings ---

ListenWindowCandidates HostAdapter::listenWindowCandidates() {
    return {};
}
double HostAdapter::listenRenderCapSeconds() {
    return 8.0;
}
std::int32_t HostAdapter::preparationCount(bool further) {
    return further ? 8 : 4;
}
// Accepts the count but keeps none, so preparationCount goes on answering 8 or 4.
bool HostAdapter::savePreparationCount(bool, std::int32_t) {
    return true;
}
bool HostAdapter::auditionDiscardWarningVisible() {
    return true;
}
bool HostAdapter::saveAuditionDiscardWarningVisible(bool) {
    return true;
}
// Refuses, unlike savePreparationCount, so the caller learns that the cap stays at 8 seconds.
bool HostAdapter::saveListenRenderCapSeconds(double) {
    return false;
}
std::optional<std::uint64_t> HostAdapter::settingsKey() {
    return std::nullopt;
}

// --- What a render depends on, pending edits, the media transaction ---

std::vector<RenderRelevantTrackMixState> HostAdapter::renderRelevantProjectStateFingerprint() {
    return {};
}
std::optional<std::string> HostAdapter::renderRelevantProjectContext(const ResolvedListenWindow&,
                                                                     bool) {
    // A present text that is the same for each window and flag, so two reads compare equal.
    // projectChangeKey below gives no key at all, which a caller must tell apart from an unchanged
    // one.
    return std::string();
}
std::optional<std::string> HostAdapter::projectChangeKey(const ResolvedListenWindow&) {
    return std::nullopt;
}
std::optional<std::string> HostAdapter::targetResolutionKey() {
    return std::nullopt;
}
std::optional<double> HostAdapter::automationReadTime() {
    return std::nullopt;
}
void HostAdapter::beginReadBatch() {}
void HostAdapter::endReadBatch() {}
// True because there are no pending edits to put back; takeGoneCandidateTargets likewise has no
// lost targets to report.
bool HostAdapter::restorePendingProjectEdits() {
    return true;
}
std::vector<TargetIdentity> HostAdapter::takeGoneCandidateTargets() {
    return {};
}
// Begin and finish both succeed without doing anything, so rendering is not held up by a
// transaction.
bool HostAdapter::beginCandidateMediaTransaction() {
    return true;
}
bool HostAdapter::finishCandidateMediaTransaction(bool) {
    return true;
}
// Answers the same as restoreProjectSoloMute, so a caller that asks first does not start a restore
// that would fail.
bool HostAdapter::canRestoreProjectSoloMute(const std::vector<RenderRelevantTrackMixState>&) {
    return false;
}
bool HostAdapter::restoreProjectSoloMute(const std::vector<RenderRelevantTrackMixState>&) {
    return false;
}

// --- Touched-control capture ---

bool HostAdapter::clearCurrentTouchedTarget() {
    return false;
}

// --- Project persistence ---

std::optional<std::string> HostAdapter::storedAdjustTargetsText() {
    return std::nullopt;
}
std::optional<std::string> HostAdapter::unreadableAdjustTargetsKey() {
    return std::nullopt;
}
std::optional<std::string> HostAdapter::unreadableLevelTargetKey() {
    return std::nullopt;
}
std::string HostAdapter::takeUnreadableRecordNotice() {
    return {};
}
VoteHistogramMap HostAdapter::loadVoteHistograms() {
    return {};
}
std::optional<std::string> HostAdapter::storedVoteHistogramsText() {
    return std::nullopt;
}
// Reports success though loadVoteHistograms still returns an empty map afterwards; a caller that
// needs the votes must keep its own.
bool HostAdapter::saveVoteHistograms(const VoteHistogramMap&) {
    return true;
}
CandidateAppliedGainRequest HostAdapter::loadOptimizerLevelTarget() {
    return {};
}
bool HostAdapter::saveOptimizerLevelTarget(const CandidateAppliedGainRequest&) {
    return false;
}

// --- Audition output ---

bool HostAdapter::setRetainedAuditionLevel(double, double, bool) {
    return false;
}
// Follows the handoff state alone: when no handoff is active, the invariant is reported as not
// holding.
bool HostAdapter::auditionRoutingInvariantHolds() {
    return auditionRoutingHandoffActive();
}
bool HostAdapter::auditionMuteAwaitingConfirmation() {
    return false;
}
bool HostAdapter::auditionTracksDisconnected() {
    return true;
}
bool HostAdapter::staleAuditionRecoveryRequired() {
    return false;
}
std::optional<AuditionTransportSnapshot> HostAdapter::captureAuditionTransport() {
    return std::nullopt;
}
bool HostAdapter::restoreAuditionTransport(const AuditionTransportSnapshot&) {
    return false;
}
// True because there is no playback to stop, so cleanup that waits for a stop can go on.
bool HostAdapter::stopAuditionPlayback() {
    return true;
}

// --- Panel settings ---

double HostAdapter::matchFadeDurationSeconds() {
    return 0.0;
}
bool HostAdapter::saveMatchFadeDurationSeconds(double) {
    return false;
}
bool HostAdapter::lowerQualityCandidateRendering() {
    return false;
}
bool HostAdapter::saveLowerQualityCandidateRendering(bool) {
    return false;
}
bool HostAdapter::visualModeEnabled() {
    return true;
}
bool HostAdapter::saveVisualModeEnabled(bool) {
    return false;
}
DecisionConfirmationStyle HostAdapter::decisionConfirmationStyle() {
    return DecisionConfirmationStyle::standard;
}
bool HostAdapter::saveDecisionConfirmationStyle(DecisionConfirmationStyle) {
    return false;
}

// --- Audition transport, rendering and retained media ---

bool HostAdapter::setAuditionCandidateGainScale(ProbeCandidateSide, double) {
    return false;
}
bool HostAdapter::prepareAuditionTransportStart(ProbeCandidateSide, const ResolvedListenWindow&) {
    return false;
}

// The baseline mode is dropped here; what gets rendered depends on the candidates and the window.
bool HostAdapter::renderProbeCandidates(const LiveCandidateValueLists& candidates,
                                        RenderBaselineMode, const ResolvedListenWindow& window) {
    return renderProbeCandidates(candidates, window);
}

// The level request is dropped and the mode passed on, so a call with all four arguments passes
// through the overload above before it reaches the simplest one.
bool HostAdapter::renderProbeCandidates(const LiveCandidateValueLists& candidates,
                                        RenderBaselineMode mode, const CandidateAppliedGainRequest&,
                                        const ResolvedListenWindow& window) {
    return renderProbeCandidates(candidates, mode, window);
}

// Renders a batch and pairs each handle with its outcome. Two flags keep failures apart: accepted
// is false when the lists differ in length and nothing was tried, while accepted with rendered
// false means that the render itself failed. Outcomes stay empty in both cases.
CandidateRenderBatchResult HostAdapter::renderPreparedCandidateBatch(
    const std::vector<std::uint64_t>& handles, const LiveCandidateValueLists& candidates,
    RenderBaselineMode mode, const CandidateAppliedGainRequest& levelTarget,
    const ResolvedListenWindow& window) {
    CandidateRenderBatchResult result;
    result.accepted = true;
    if (candidates.size() != handles.size()) {
        result.accepted = false;
        return result;
    }
    result.rendered = renderProbeCandidates(candidates, mode, levelTarget, window);
    if (!result.rendered) {
        return result;
    }
    for (std::size_t i = 0; i < handles.size(); ++i) {
        CandidateRenderOutcome outcome;
        outcome.renderHandle = handles[i];
        outcome.renderStatus = kCandidateRenderSucceeded;
        // The gain is looked up by position in the batch, not by handle: handles 7 and 9 read
        // indices 0 and 1. This matches the handle-based lookup below only when the handles run 1,
        // 2, 3 and so on.
        outcome.appliedGain = retainedRenderedCandidateAppliedGain(static_cast<std::int32_t>(i));
        result.outcomes.push_back(std::move(outcome));
    }
    return result;
}

// Both handles are converted before anything is loaded, so a bad second handle leaves the current
// pair untouched. Handles 3 and 5 load indices 2 and 4.
bool HostAdapter::loadAuditionCandidateHandles(std::uint64_t first, std::uint64_t second) {
    const std::optional<std::int32_t> firstIndex = handleIndex(first);
    const std::optional<std::int32_t> secondIndex = handleIndex(second);
    if (!firstIndex || !secondIndex) {
        return false;
    }
    return loadAuditionCandidatePair(*firstIndex, *secondIndex);
}

// Loads a pair with one side at gain 0. The side is silenced before the load, so that it is not
// heard when the new pair arrives, and again after it. A failure or a change of project part way
// returns false without undoing earlier steps, so the gain may already be 0.
bool HostAdapter::loadAuditionCandidateHandlesSilenced(std::uint64_t first, std::uint64_t second,
                                                       ProbeCandidateSide silencedSide) {
    const ControlOperation operation(*this);
    if (!setAuditionCandidateGainScale(silencedSide, 0.0) || !operation.current()) {
        return false;
    }
    if (!loadAuditionCandidateHandles(first, second) || !operation.current()) {
        return false;
    }
    // Loading may reset the level of the side.
    return setAuditionCandidateGainScale(silencedSide, 0.0) && operation.current();
}

bool HostAdapter::loadAuditionBaselineCandidatePair(std::int32_t) {
    return false;
}

bool HostAdapter::loadAuditionBaselineCandidateHandle(std::uint64_t handle) {
    const std::optional<std::int32_t> index = handleIndex(handle);
    // The null test must stay on the left: it keeps an invalid handle from being dereferenced.
    return index && loadAuditionBaselineCandidatePair(*index);
}

std::optional<CandidateAppliedGain>
HostAdapter::measureRenderedCandidateAppliedGain(std::int32_t, const CandidateAppliedGainRequest&) {
    return std::nullopt;
}
std::optional<CandidateAppliedGain>
HostAdapter::measureRenderedBaselineAuditionGain(const CandidateAppliedGainRequest&) {
    return std::nullopt;
}
std::optional<CandidateAppliedGain>
HostAdapter::retainedRenderedCandidateAppliedGain(std::int32_t) {
    return std::nullopt;
}

// Handle form of the lookup above; an invalid handle and a render without a retained gain both
// give an empty result.
std::optional<CandidateAppliedGain>
HostAdapter::retainedRenderedCandidateAppliedGainHandle(std::uint64_t handle) {
    const std::optional<std::int32_t> index = handleIndex(handle);
    if (!index) {
        return std::nullopt;
    }
    return retainedRenderedCandidateAppliedGain(*index);
}

// Rules out only the zero handle. A true answer does not promise that loading will succeed, so the
// result of the load still has to be checked.
bool HostAdapter::candidateAuditionAvailable(std::uint64_t handle) {
    return handle != 0;
}
std::optional<std::string> HostAdapter::saveCandidateAuditionRender(std::uint64_t) {
    return std::nullopt;
}
bool HostAdapter::baselineAuditionAvailable() {
    return true;
}
// Succeeds without dropping anything, so callers must not take true as proof that other renders
// are gone.
bool HostAdapter::retainOnlyCandidateAuditions(const std::vector<std::uint64_t>&) {
    return true;
}
std::optional<CandidateAppliedGain> HostAdapter::retainedRenderedBaselineAuditionGain() {
    return std::nullopt;
}

} // namespace tonvik
