#pragma once

#include "candidates/CandidateRecord.h"
#include "candidates/CandidateTargetPlan.h"
#include "model/Audition.h"
#include "model/ResolvedTargetValue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tonvik {

enum class PreviewKind : std::int32_t {
    candidate = 0,
    before = 1,
};

enum class PreviewSourceMode : std::int32_t {
    outsideTournament = 0,
    tournament = 1, // a tournament is active or its winner decision is available
};

// The decision on screen when the preview was entered.
enum class PreviewDecisionState : std::int32_t {
    none = 0, // an ordinary first-pass match, or no decision
    poolChallenge = 1,
    tournamentMatch = 2,
    tournamentWinnerDecision = 3,
    baselineMatch = 4,
    singleContender = 5, // the first pass ended with one contender
};

// Where a preview was entered from. The run engine fills it; resolveCandidatePreview completes
// the candidate's identity and copies the record in.
struct PreviewOrigin {
    std::uint64_t candidateId = 0;      // 0 for Before
    std::uint64_t auditionRevision = 0; // the revision the record must have; 0: not checked
    PreviewKind kind = PreviewKind::candidate;
    PreviewSourceMode sourceMode = PreviewSourceMode::outsideTournament;
    PreviewDecisionState decisionState = PreviewDecisionState::none;
    std::uint64_t decisionIdentity = 0;
    std::int32_t tournamentRound = 0;
    ProbeCandidateSide side = ProbeCandidateSide::A;
    bool transportStopped = false;
    double playPosition = 0.0; // the edit cursor when stopped
    std::optional<double> loopStart;
    std::optional<double> loopEnd;
    bool repeat = false;
    CandidateRecord candidate;

    bool operator==(const PreviewOrigin&) const = default;
};

enum class PreviewValueSource : std::int32_t {
    candidate = 0,    // differs from Before
    equalsBefore = 1, // the target's Before value
    held = 2,         // not confirmed by the render: not written, the target keeps its value
    manualEdit = 3,   // the user's own edit during the preview, taken into it
};

struct ResolvedPreviewValue {
    std::string targetId;
    ResolvedTargetValue value;
    CandidateTargetValueStatus status = CandidateTargetValueStatus::sampled;
    PreviewValueSource valueSource = PreviewValueSource::candidate;
    bool live = false; // the preview writes this value

    bool operator==(const ResolvedPreviewValue&) const = default;
};

struct PreviewResolution {
    PreviewOrigin origin;
    std::vector<ResolvedPreviewValue> values; // in plan order

    bool operator==(const PreviewResolution&) const = default;
};

struct PreviewResolutionResult {
    std::optional<PreviewResolution> resolution;
    std::string message; // the refusal when there is no resolution; no final full stop
};

// Turns a candidate (or the run's Before) into the values a preview writes and holds. Only
// values the render confirmed are written; unconfirmed ones are held at the live value.
PreviewResolutionResult resolveCandidatePreview(const CandidateRecord& record,
                                                const std::vector<CandidateTargetPlan>& plans,
                                                PreviewOrigin origin);

// Takes the user's edit of a held target into the preview; false for any other target.
bool promoteManualPreviewValue(PreviewResolution& resolution, const std::string& targetId,
                               const ResolvedTargetValue& value);

} // namespace tonvik
