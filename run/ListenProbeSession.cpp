/*
 * Moves a pair of renders through load, hand-over and return, keeping beside the host's state its
 * own record of handles, heard side, pending transport and render context. The usual path is
 * loadPair, then begin, which takes the Norm Gain bypass before the routing and puts the transport
 * back last; prepareNextMatch swaps pairs in between, and stop or restoreOutput gives the stage
 * and then the routing back. The guarded methods recheck their control operation after host calls
 * and return false once it is lost. Members are mostly written after the host call they depend on
 * has succeeded, so a failed step tends to leave the earlier record in place.
 */
#include "run/ListenProbeSession.h"

#include <cmath>
#include <utility>

namespace tonvik {

namespace {

using Operation = HostAdapter::ControlOperation;

constexpr const char* kDuplicateStages = "Audition start refused: duplicate Norm Gain Stages. "
                                         "Remove duplicates before preparing again.";
constexpr const char* kBypassFailed = "Audition start failed: Norm Gain bypass could not begin.";
constexpr const char* kHandoffFailed = "Audition start failed: routing handoff could not begin.";
constexpr const char* kArmedPlaybackLost =
    "Audition start blocked: armed playback could not be preserved.";

// A position this close to the window's end, or beyond it, starts the next match over.
constexpr double kWindowEndMargin = 0.001;

// A transport without a loop range passes on its position alone; NaN and infinite positions fail.
bool usableTransport(const AuditionTransportSnapshot& snapshot) {
    return std::isfinite(snapshot.position) &&
           (!snapshot.loopRange || validListenTimeRange(*snapshot.loopRange));
}

// The next match plays the window on repeat, from the old position while it lies inside.
void confineToWindow(AuditionTransportSnapshot& snapshot, const ResolvedListenWindow& window) {
    // With a window from 10 to 20, position 15 is kept, while 19.9995 leaves only 0.0005 and goes
    // back to 10. The finite test comes first because comparisons with NaN would not be a
    // dependable range check.
    if (!std::isfinite(snapshot.position) || snapshot.position < window.start ||
        !(window.end - snapshot.position > kWindowEndMargin)) {
        snapshot.position = window.start;
    }
    snapshot.loopRange = ListenTimeRange{window.start, window.end};
    snapshot.repeat = true;
}

// A caller that passes no step has nothing to add.
bool runStep(const std::function<bool()>& step) {
    return !step || step();
}

ProbeCandidateSide otherSide(ProbeCandidateSide side) {
    return side == ProbeCandidateSide::A ? ProbeCandidateSide::B : ProbeCandidateSide::A;
}

} // namespace

// Both are asked because they can part: a failed hand-off leaves the bypass held with no routing
// active, and a failed stage restore can do the same.
bool ListenProbeSession::outputActive() const {
    return adapter_.auditionRoutingHandoffActive() || normGainBypass_ != nullptr;
}

std::optional<std::uint64_t> ListenProbeSession::currentHandle() const {
    return side_ == ProbeCandidateSide::A ? handleA_ : handleB_;
}

// Leaves the bypass and the render context alone: a held bypass must still go back through
// restoreOutput, which drops the context as well.
void ListenProbeSession::clearPair() {
    state_ = ListenProbeState::idle;
    sourceProject_.reset();
    handleA_.reset();
    handleB_.reset();
    pendingTransport_.reset();
    armedPlaying_.reset();
    side_ = ProbeCandidateSide::A;
    startFailureText_.clear();
}

void ListenProbeSession::preparedCandidates(
    const std::optional<AuditionTransportSnapshot>& transport, bool keepTransport) {
    side_ = ProbeCandidateSide::A;
    pendingTransport_ = keepTransport ? transport : std::nullopt;
    // Armed even when the transport itself is not kept. The next begin then captures the host's
    // current transport and applies just this playing state to it.
    armedPlaying_ = transport ? std::optional<bool>(transport->playing) : std::nullopt;
}

// --- Loading a pair ---

bool ListenProbeSession::loadPair(const AuditionPair& pair, bool silenced) {
    // An incomplete pair is refused before any host call.
    switch (pair.kind) {
    case AuditionPairKind::beforeAndCandidate:
        if (!pair.handleB) {
            return false;
        }
        // The temporary operation lives until the call returns, so it covers the whole load.
        return loadBeforeAndCandidate(pair, Operation(adapter_));
    case AuditionPairKind::candidates:
    case AuditionPairKind::exactHandles:
        if (!pair.handleA || !pair.handleB) {
            return false;
        }
        return loadCandidates(pair, silenced, Operation(adapter_));
    }
    // Reached only by a kind value outside the enumerators.
    return false;
}

bool ListenProbeSession::loadBeforeAndCandidate(const AuditionPair& pair,
                                                const Operation& operation) {
    const std::uint64_t candidate = *pair.handleB;
    // Short-circuiting fixes the order: both renders are confirmed before the load, and a lost
    // operation stops the chain before the next host call.
    if (!adapter_.candidateAuditionAvailable(candidate) || !operation.current() ||
        !adapter_.baselineAuditionAvailable() || !operation.current() ||
        !adapter_.loadAuditionBaselineCandidateHandle(candidate) || !operation.current()) {
        return false;
    }
    // Before and candidate always starts on the Before side.
    recordPair({pair.kind, std::nullopt, candidate, ProbeCandidateSide::A});
    return true;
}

bool ListenProbeSession::loadCandidates(const AuditionPair& pair, bool silenced,
                                        const Operation& operation) {
    const std::uint64_t first = *pair.handleA;
    const std::uint64_t second = *pair.handleB;
    if (!adapter_.candidateAuditionAvailable(first) || !operation.current()) {
        return false;
    }
    // An exact pair parts from the other path here: it is loaded without a separate check of the
    // second handle, ignores the silenced flag and makes no side selection, though the asked side
    // is still recorded.
    if (pair.kind == AuditionPairKind::exactHandles) {
        if (!adapter_.loadAuditionCandidateHandles(first, second) || !operation.current()) {
            return false;
        }
        recordPair(pair);
        return true;
    }
    if (!adapter_.candidateAuditionAvailable(second) || !operation.current()) {
        return false;
    }
    // The silenced load is given the side directly, so the separate selection below applies to the
    // audible load alone.
    const bool loaded =
        silenced ? adapter_.loadAuditionCandidateHandlesSilenced(first, second, pair.side)
                 : adapter_.loadAuditionCandidateHandles(first, second);
    if (!loaded || !operation.current()) {
        return false;
    }
    if (!silenced) {
        // Only a handed-over output has a heard side on the host.
        const bool handedOver = adapter_.auditionRoutingHandoffActive();
        if (!operation.current() || (handedOver && (!adapter_.selectAuditionCandidate(pair.side) ||
                                                    !operation.current()))) {
            return false;
        }
    }
    recordPair(pair);
    return true;
}

// Called after a successful load, so a refused or failed one keeps the previous handles and side.
// The session state is not touched here.
void ListenProbeSession::recordPair(const AuditionPair& pair) {
    handleA_ = pair.handleA;
    handleB_ = pair.handleB;
    side_ = pair.side;
}

bool ListenProbeSession::loadedPairAvailable() const {
    const Operation operation(adapter_);
    // An absent handle stands for the Before render, so that side checks the baseline instead.
    // With no pair loaded, both passes ask for the baseline.
    for (const std::optional<std::uint64_t>& handle : {handleA_, handleB_}) {
        const bool available = handle ? adapter_.candidateAuditionAvailable(*handle)
                                      : adapter_.baselineAuditionAvailable();
        if (!available || !operation.current()) {
            return false;
        }
    }
    return true;
}

bool ListenProbeSession::toggleCandidate() {
    const ProbeCandidateSide other = otherSide(side_);
    // Returning before the assignment keeps the recorded side equal to the one last selected when
    // the host refuses.
    if (state_ == ListenProbeState::auditioning && !adapter_.selectAuditionCandidate(other)) {
        return false;
    }
    side_ = other;
    return true;
}

// --- Handing the output over ---

bool ListenProbeSession::begin(const ResolvedListenWindow& window,
                               const std::function<bool()>& afterSideSelection) {
    const Operation operation(adapter_);
    // A bypass still held from an earlier begin must be given back first; going on would replace
    // the session object that knows how to restore it.
    if (!operation.current() || normGainBypass_) {
        return false;
    }
    if (!beginNormGainBypass(operation)) {
        return false;
    }
    if (!adapter_.applyAuditionRoutingHandoff(window) || !operation.current()) {
        startFailureText_ = kHandoffFailed; // the bypass stays held for the caller's restore
        return false;
    }
    // An idle session stays idle even though its output is handed over. Otherwise the state
    // changes before the remaining steps, so a later failure leaves it at auditioning until
    // restoreOutput moves it back to pairLoaded.
    if (state_ != ListenProbeState::idle) {
        state_ = ListenProbeState::auditioning;
    }
    if (side_ == ProbeCandidateSide::B &&
        (!adapter_.selectAuditionCandidate(ProbeCandidateSide::B) || !operation.current())) {
        return false;
    }
    // The caller's step runs before the transport is restored, so playback cannot be resumed by
    // that restore until the step has succeeded.
    if (!runStep(afterSideSelection) || !operation.current() ||
        !restorePendingTransport(operation)) {
        return false;
    }
    // An empty context is accepted here, as contextMatches lets a missing text pass.
    std::optional<std::string> context = adapter_.renderRelevantProjectContext(window, true);
    if (!operation.current()) {
        return false;
    }
    auditionRenderContext_ = std::move(context);
    // Consumed only once everything has succeeded; an earlier failure leaves a pending transport
    // and the armed playing state for another begin.
    pendingTransport_.reset();
    armedPlaying_.reset();
    startFailureText_.clear();
    return true;
}

bool ListenProbeSession::beginNormGainBypass(const Operation& operation) {
    normGainBypass_ = std::make_unique<NormGainStageBypassSession>(adapter_);
    const bool begun = normGainBypass_->begin();
    // Read now, because the session object may be destroyed just below.
    const bool duplicates = normGainBypass_->duplicateRefused();
    // A bypass that holds no stage has nothing to give back; kept, it would fail every restore.
    if (!begun && !normGainBypass_->active()) {
        normGainBypass_.reset();
    }
    if (!operation.current()) {
        return false;
    }
    if (!begun) {
        startFailureText_ = duplicates ? kDuplicateStages : kBypassFailed;
        return false;
    }
    return true;
}

// Arms the captured transport with the playing state a preparation left, then puts the pending
// transport back.
bool ListenProbeSession::restorePendingTransport(const Operation& operation) {
    // Arming takes precedence over a transport already pending. If a preparation left playing as
    // true and the host now stands stopped at 12.0, the restore uses position 12.0 with playing
    // set to true.
    if (armedPlaying_) {
        std::optional<AuditionTransportSnapshot> captured = adapter_.captureAuditionTransport();
        if (!operation.current() || !captured || !usableTransport(*captured)) {
            startFailureText_ = kArmedPlaybackLost;
            return false;
        }
        captured->playing = *armedPlaying_;
        pendingTransport_ = captured;
    }
    // Nothing pending counts as success.
    return !pendingTransport_ ||
           (adapter_.restoreAuditionTransport(*pendingTransport_) && operation.current());
}

bool ListenProbeSession::prepareNextMatch(const AuditionPair& pair,
                                          const std::optional<ResolvedListenWindow>& window,
                                          std::optional<AuditionTransportSnapshot> transport,
                                          const std::function<bool()>& precondition) {
    const Operation operation(adapter_);
    if (!runStep(precondition) || !operation.current()) {
        return false;
    }
    // Playback stops before the pair is exchanged, but only when a transport was passed to restart
    // it from.
    if (transport && (!adapter_.stopAuditionPlayback() || !operation.current())) {
        return false;
    }
    // The heard side starts silent: the fade brings it in.
    if (!loadPair(pair, true) || !operation.current() ||
        !adapter_.setAuditionCandidateGainScale(side_, 0.0) || !operation.current() ||
        !adapter_.auditionRoutingInvariantHolds() || !operation.current()) {
        return false;
    }
    // Without a transport the window is not needed, and the render context from before stays in
    // force.
    if (!transport) {
        return true;
    }
    if (!window) {
        return false;
    }
    confineToWindow(*transport, *window);
    if (!adapter_.restoreAuditionTransport(*transport) || !operation.current()) {
        return false;
    }
    // Taken after the new pair and transport are in place. Unlike begin, this path fails without a
    // context text.
    std::optional<std::string> context = adapter_.renderRelevantProjectContext(*window, true);
    if (!operation.current() || !context) {
        return false;
    }
    auditionRenderContext_ = std::move(context);
    return true;
}

// --- Giving the output back ---

bool ListenProbeSession::sourceProjectElsewhere() const {
    // With no source project recorded, nothing is refused.
    return sourceProject_ && adapter_.currentProjectIdentity() != *sourceProject_;
}

bool ListenProbeSession::restoreOutput() {
    if (sourceProjectElsewhere()) {
        return false;
    }
    const Operation operation(adapter_);
    const bool handedOver = adapter_.auditionRoutingHandoffActive();
    if (!operation.current()) {
        return false;
    }
    // The stage is given back before the routing: the routing restore's undo point then holds
    // both, so an undo of whatever follows finds the stage as the user left it. A stage that
    // cannot be given back stays held and does not keep the routing from its restore.
    const bool bypassHeld = normGainBypass_ != nullptr;
    // No held bypass counts as given back. A failed restore is remembered rather than returned at
    // once, so the routing still gets its turn and the result is reported at the end.
    const bool stageGivenBack = !bypassHeld || normGainBypass_->restore();
    if (bypassHeld && stageGivenBack) {
        normGainBypass_.reset(); // given back: nothing is left to hold
    }
    if (!operation.current()) {
        return false;
    }
    // With neither a hand-off nor a bypass, a marker left behind may still need the restore.
    if ((handedOver || !bypassHeld) &&
        (!adapter_.restoreAuditionRoutingHandoff() || !operation.current())) {
        return false;
    }
    // Reached even if the stage could not be given back: the state drops to pairLoaded and the
    // answer is false, while the held bypass keeps outputActive true. A repeated call then retries
    // the stage, and skips the routing restore if no hand-off is active.
    if (state_ == ListenProbeState::auditioning) {
        state_ = ListenProbeState::pairLoaded;
    }
    auditionRenderContext_.reset();
    return stageGivenBack;
}

bool ListenProbeSession::stop(bool captureTransport) {
    if (sourceProjectElsewhere()) {
        return false;
    }
    const Operation operation(adapter_);
    std::optional<AuditionTransportSnapshot> captured;
    if (captureTransport) {
        // Captured before the stop, so the snapshot describes the transport as it was during
        // playback.
        captured = adapter_.captureAuditionTransport();
        if (!operation.current()) {
            return false;
        }
    }
    // A failed stop is only noted here; the output is still given back below, and the failure
    // decides the answer afterwards.
    const bool stopped = adapter_.stopAuditionPlayback();
    if (!operation.current()) {
        return false;
    }
    bool needsRestore = adapter_.auditionRoutingHandoffActive() || normGainBypass_ != nullptr;
    if (!operation.current()) {
        return false;
    }
    // The stale-recovery question is put to the host only when neither a hand-off nor a bypass
    // already calls for the restore.
    if (!needsRestore) {
        needsRestore = adapter_.staleAuditionRecoveryRequired();
        if (!operation.current()) {
            return false;
        }
    }
    const bool restored = !needsRestore || restoreOutput();
    if (!stopped || !restored || !operation.current()) {
        return false;
    }
    // Stored only after both stop and restore succeeded. An empty capture leaves an earlier
    // pending transport in place and does not fail the stop.
    if (captured) {
        captured->playing = false; // the next begin puts the transport back where it was, stopped
        pendingTransport_ = captured;
    }
    return true;
}

bool ListenProbeSession::armRetryPlayback() {
    if (!pendingTransport_) {
        return false;
    }
    pendingTransport_->playing = true;
    return true;
}

bool ListenProbeSession::contextMatches(
    const ResolvedListenWindow& window, const std::optional<std::string>& preparedContext,
    const std::vector<RenderRelevantTrackMixState>& preparedFingerprint, bool checkFingerprint,
    bool withMedia) const {
    const Operation operation(adapter_);
    const std::optional<std::string> context =
        adapter_.renderRelevantProjectContext(window, withMedia);
    if (!operation.current()) {
        return false;
    }
    // While auditioning, the project is compared with the context recorded after the hand-over or
    // the last match change; in the other states, with the caller's prepared one.
    const std::optional<std::string>& expected =
        state_ == ListenProbeState::auditioning ? auditionRenderContext_ : preparedContext;
    if (context && expected && *context != *expected) {
        return false;
    }
    // Ends here for callers that want the text comparison alone, sparing the second host query.
    if (!checkFingerprint) {
        return true;
    }
    const std::vector<RenderRelevantTrackMixState> fingerprint =
        adapter_.renderRelevantProjectStateFingerprint();
    // The fingerprint is compared with the prepared one in every state, auditioning included, and
    // must be equal element by element and in order.
    return operation.current() && fingerprint == preparedFingerprint;
}

} // namespace tonvik
