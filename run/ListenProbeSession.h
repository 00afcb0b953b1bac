#pragma once

#include "model/Audition.h"
#include "model/HostAdapter.h"
#include "model/ListenWindow.h"
#include "model/NormGainStageBypassSession.h"
#include "model/RenderRelevantTrackMixState.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tonvik {

enum class AuditionPairKind : std::int32_t {
    candidates = 0,         // two candidate renders
    exactHandles = 1,       // two candidate renders loaded as given, also one render on both sides
    beforeAndCandidate = 2, // the Before render on A, a candidate render on B
};

// The pair of renders a command asks the audition tracks to hold.
struct AuditionPair {
    AuditionPairKind kind = AuditionPairKind::candidates;
    std::optional<std::uint64_t> handleA; // absent for Before and candidate
    std::optional<std::uint64_t> handleB;
    // The side to hear after the load; Before and candidate always starts on A, the Before side.
    ProbeCandidateSide side = ProbeCandidateSide::A;

    bool operator==(const AuditionPair&) const = default;
};

enum class ListenProbeState : std::int32_t {
    idle = 0,        // nothing loaded for the comparison
    pairLoaded = 1,  // a pair is loaded, the output is the user's
    auditioning = 2, // the output is handed over to the audition tracks
};

// The audible side of a Listen Run: loads a pair of retained renders onto the audition tracks A
// and B, hands the project's output over to them for the Listen window, keeps track of the heard
// side, carries the transport across preparations and match changes, and gives the output back.
// While the output is handed over it holds the Norm Gain bypass.
//
// Operations answer true or false and leave the session as far as they got; nothing is rolled
// back here, the run decides. The guarded ones hold a control operation for their whole run and
// stop at the first host call after which it no longer holds. The output is given back only in
// the run's source project, never in another tab.
class ListenProbeSession {
  public:
    explicit ListenProbeSession(HostAdapter& adapter) : adapter_(adapter) {}
    ListenProbeSession(const ListenProbeSession&) = delete;
    ListenProbeSession& operator=(const ListenProbeSession&) = delete;

    // Whether the hand-off is active or the Norm Gain bypass is held.
    bool outputActive() const;
    // The render of the heard side; none for Before.
    std::optional<std::uint64_t> currentHandle() const;
    // Forgets the comparison (the run is discarded). No host call.
    void clearPair();
    // After a preparation committed: side A, the transport kept for the next begin when asked,
    // and its playing state armed whenever a transport is given. No host call.
    void preparedCandidates(const std::optional<AuditionTransportSnapshot>& transport,
                            bool keepTransport);

    // Guarded. Loads the pair; the caller sets the state.
    bool loadPair(const AuditionPair& pair, bool silenced);
    // Guarded. Whether every loaded side still has its retained render.
    bool loadedPairAvailable() const;
    // The other side becomes the heard one; while auditioning, the host selects it first.
    bool toggleCandidate();

    // Guarded. Bypasses the Norm Gain stage, hands the output over for the window, selects the
    // heard side, calls afterSideSelection, then puts the pending transport back. A failure
    // after the bypass keeps it held, so the caller's restore gives the stage back.
    bool begin(const ResolvedListenWindow& window, const std::function<bool()>& afterSideSelection);
    // Guarded. Between two matches while the output stays handed over: loads the next pair
    // silenced, the heard side silent, and with a transport snapshot restarts it in the window.
    bool prepareNextMatch(const AuditionPair& pair,
                          const std::optional<ResolvedListenWindow>& window,
                          std::optional<AuditionTransportSnapshot> transport,
                          const std::function<bool()>& precondition);
    // Gives the routing and the Norm Gain stage back; refused in another project.
    bool restoreOutput();
    // Stops playback and gives the output back; refused in another project. With
    // captureTransport, the transport is kept, stopped, for the next begin.
    bool stop(bool captureTransport);
    // The next begin starts the pending transport playing; false when none is pending.
    bool armRetryPlayback();
    // Guarded. Whether the project still renders the window as it did when the comparison was
    // prepared (or, while auditioning, begun). A side without a context text does not decide.
    bool contextMatches(const ResolvedListenWindow& window,
                        const std::optional<std::string>& preparedContext,
                        const std::vector<RenderRelevantTrackMixState>& preparedFingerprint,
                        bool checkFingerprint, bool withMedia) const;

    // The members the run writes as it moves through a comparison.
    ListenProbeState state() const { return state_; }
    // What the audition compares the project with while it plays.
    const std::optional<std::string>& auditionRenderContext() const {
        return auditionRenderContext_;
    }
    void setState(ListenProbeState state) { state_ = state; }
    ProbeCandidateSide side() const { return side_; }
    void setSide(ProbeCandidateSide side) { side_ = side; }
    const std::optional<std::uint64_t>& sourceProject() const { return sourceProject_; }
    void setSourceProject(std::optional<std::uint64_t> project) { sourceProject_ = project; }
    const std::optional<AuditionTransportSnapshot>& pendingTransport() const {
        return pendingTransport_;
    }
    void setPendingTransport(std::optional<AuditionTransportSnapshot> transport) {
        pendingTransport_ = std::move(transport);
    }

    std::optional<std::uint64_t> handleA() const { return handleA_; }
    std::optional<std::uint64_t> handleB() const { return handleB_; }
    std::optional<bool> armedPlaying() const { return armedPlaying_; }
    // Why the last begin failed; empty after a successful one.
    const std::string& startFailureText() const { return startFailureText_; }
    // No host call.
    bool holdsNormGainBypass() const { return normGainBypass_ != nullptr; }

  private:
    bool sourceProjectElsewhere() const;
    bool beginNormGainBypass(const HostAdapter::ControlOperation& operation);
    bool restorePendingTransport(const HostAdapter::ControlOperation& operation);
    bool loadBeforeAndCandidate(const AuditionPair& pair,
                                const HostAdapter::ControlOperation& operation);
    bool loadCandidates(const AuditionPair& pair, bool silenced,
                        const HostAdapter::ControlOperation& operation);
    void recordPair(const AuditionPair& pair);

    HostAdapter& adapter_;
    ListenProbeState state_ = ListenProbeState::idle;
    std::optional<std::uint64_t> sourceProject_;
    std::optional<std::string> auditionRenderContext_;
    std::unique_ptr<NormGainStageBypassSession> normGainBypass_;
    std::optional<std::uint64_t> handleA_; // absent with a loaded pair: A plays Before
    std::optional<std::uint64_t> handleB_;
    ProbeCandidateSide side_ = ProbeCandidateSide::A;
    std::optional<AuditionTransportSnapshot> pendingTransport_;
    std::optional<bool> armedPlaying_;
    std::string startFailureText_;
};

} // namespace tonvik
