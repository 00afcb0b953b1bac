#pragma once

#include "candidates/CandidateRecord.h"
#include "candidates/CandidateTargetPlan.h"
#include "model/ResolvedTargetValue.h"
#include "model/TargetSearchSetup.h"
#include "runstate/ListenMatchHistory.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tonvik {

struct ContinuousSearchAdaptationAnchor {
    ResolvedTargetValue minimum;
    ResolvedTargetValue maximum;

    bool operator==(const ContinuousSearchAdaptationAnchor&) const = default;
};

struct DiscretePillSearchAdaptationAnchor {
    std::string id;
    ResolvedTargetValue value;
    double weight = 0.0;

    bool operator==(const DiscretePillSearchAdaptationAnchor&) const = default;
};

// The search setup a target's votes refer to. The center is not part of it.
struct SearchAdaptationAnchor {
    TargetSearchMode mode = TargetSearchMode::continuous;
    std::optional<ContinuousSearchAdaptationAnchor> continuous;
    std::vector<DiscretePillSearchAdaptationAnchor> pills;

    bool operator==(const SearchAdaptationAnchor&) const = default;
};

// One participant of one concluded match, for one target.
struct TargetOutcomeObservation {
    std::uint64_t sequence = 0;
    ListenMatchKind matchKind = ListenMatchKind::firstPass;
    std::int32_t outcome = 0; // +1 chosen, 0 not chosen, -1 dropped
    std::uint32_t participantKind = kParticipantCandidate;
    std::uint64_t candidateId = 0;
    std::int32_t candidateNumber = 0;
    std::optional<std::uint64_t> renderHandle;
    std::uint64_t auditionRevision = 0;
    CandidateTargetValue targetValue;

    bool operator==(const TargetOutcomeObservation&) const = default;
};

enum class AdaptationEvaluationState : std::int32_t {
    none = 0,     // no evidence evaluated yet
    evidence = 1, // votes are held, the setup is unchanged
    adapted = 2,  // a proposal was applied and the target re-anchored
    skipped = 3,  // a changed proposal could not be applied
    notSaved = 4, // the adapted targets could not be saved; the evidence is kept
};

struct TargetAdaptationState {
    std::string targetId;
    SearchAdaptationAnchor anchor;
    std::vector<TargetOutcomeObservation> observations;
    std::uint64_t anchorRevision = 1;
    std::uint64_t historyCursor = 0; // the last history sequence taken into account
    bool active = false;
    AdaptationEvaluationState evaluation = AdaptationEvaluationState::none;
    std::string evaluationReason;

    bool operator==(const TargetAdaptationState&) const = default;
};

// Per adjust target, the setup its votes refer to and the votes cast since. A plain value in
// the run's committed state; it does no host access.
class SearchAdaptationSession {
  public:
    // Moves at every change of the session, counted over every session: two sessions that
    // carry the same revision hold the same state, so a reader may keep what it built of one.
    std::uint64_t revision() const { return revision_; }

    void clear();
    void begin(const std::vector<CandidateTargetPlan>& plans);
    void synchronizeTargets(const std::vector<CandidateTargetPlan>& plans,
                            std::uint64_t historySequence);
    bool rebaseTarget(const CandidateTargetPlan& plan, std::uint64_t historySequence);
    bool consumeAndReanchor(const CandidateTargetPlan& plan, AdaptationEvaluationState evaluation,
                            const std::string& reason);
    bool setEvaluation(const std::string& targetId, AdaptationEvaluationState evaluation,
                       const std::string& reason);
    bool ingestCheckpoint(const SearchAdaptationCheckpoint& checkpoint,
                          const std::vector<ListenMatchHistoryEntry>& history);
    bool checkpointProcessed(std::uint64_t checkpointId) const;
    bool empty() const { return targetStates_.empty(); }
    // The state of a target, or null; valid until the session changes.
    const TargetAdaptationState* target(const std::string& targetId) const;
    const std::map<std::string, TargetAdaptationState>& targets() const { return targetStates_; }

    // The state alone: a copy that changed back still equals its source.
    bool operator==(const SearchAdaptationSession& other) const {
        return targetStates_ == other.targetStates_ &&
               ingestedCheckpointIds_ == other.ingestedCheckpointIds_;
    }

  private:
    void changed();

    std::map<std::string, TargetAdaptationState> targetStates_;
    std::set<std::uint64_t> ingestedCheckpointIds_;
    std::uint64_t revision_ = 0;
};

// The anchor a plan's search setup gives.
SearchAdaptationAnchor searchAdaptationAnchor(const CandidateTargetPlan& plan);

} // namespace tonvik
