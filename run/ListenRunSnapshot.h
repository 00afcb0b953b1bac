#pragma once

#include "candidates/PreviewResolution.h"
#include "model/ListenWindow.h"
#include "run/ListenRunSafety.h"
#include "run/SharedVector.h"
#include "run/SharedVoteHistogram.h"
#include "runstate/VoteHistogramFromHistory.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tonvik {

enum class ListenRunPhase : std::int32_t {
    idle = 0, // nothing prepared
    prepared = 1,
    auditionOutputActive = 2,
    matchTransition = 3,
    previewEngaged = 4,
    decisionPending = 5,
    recoveryPending = 6,
};

// Where a match transition is: the concluded match fades out, the next match is loaded
// silenced, then it fades in. The first fade-in of a run is no match transition.
enum class ListenRunTransitionPhase : std::int32_t {
    none = 0,
    fadeOut = 1,
    loadingNextMatch = 2,
    fadeIn = 3,
};

// The decision the run is at.
enum class ListenRunDecisionKind : std::int32_t {
    none = 0,
    firstPassMatch = 1,
    poolChallenge = 2, // the reserved candidate challenges a contender
    tournamentMatch = 3,
    soleSelection = 4,    // the first pass ended with one contender
    tournamentWinner = 5, // the tournament has a winner
    baselineMatch = 6,    // running, nothing selected
    baselineCandidateSelected = 7,
    baselineBeforeSelected = 8,
    baselineCandidateChosen = 9,
    baselineBeforeKept = 10,
    tournamentNoResult = 11,
    noContender = 12, // the first pass ended without a contender
};

enum class ListenRunPromptKind : std::int32_t {
    none = 0,
    tournamentDropConfirmation = 1,
    tournamentCompletion = 2,
    baselineConclusion = 3,
};

// The bits of ListenRunSnapshot::availableActions: what the run offers now. Bits not named here
// are never set.
inline constexpr std::uint64_t kListenActionPrepareCandidates = 0x1; // nothing is prepared
inline constexpr std::uint64_t kListenActionFurtherRefinement = 0x2;
inline constexpr std::uint64_t kListenActionResumeAudition = 0x4;
inline constexpr std::uint64_t kListenActionDecide = 0x8; // with 0x4: vote and Drop Both
// Set while the audition owns the output or a fade-in runs.
inline constexpr std::uint64_t kListenActionSwitchSide = 0x10;
inline constexpr std::uint64_t kListenActionAuditionLevel = 0x20;
inline constexpr std::uint64_t kListenActionPreviewDecisionCandidate = 0x40;
// A live candidate apply is active during recovery, on a stale set or in a Live Preview.
inline constexpr std::uint64_t kListenActionRestorePreview = 0x80;
// A Live Preview is active on a prepared, current run.
inline constexpr std::uint64_t kListenActionKeepPreview = 0x100;
// The audition owns the output, a transition runs, or recovery is pending.
inline constexpr std::uint64_t kListenActionStopAudition = 0x200;
inline constexpr std::uint64_t kListenActionCancelRun = 0x400;
inline constexpr std::uint64_t kListenActionTournament = 0x1000;
inline constexpr std::uint64_t kListenActionConfirmTournamentDrop = 0x2000;
inline constexpr std::uint64_t kListenActionCancelTournamentDrop = 0x4000;
inline constexpr std::uint64_t kListenActionDismissTournamentCompletion = 0x8000;
inline constexpr std::uint64_t kListenActionStartBaselineMatch = 0x10000;
inline constexpr std::uint64_t kListenActionContinueBaselineMatch = 0x20000;
inline constexpr std::uint64_t kListenActionDismissBaselineConclusion = 0x40000;
inline constexpr std::uint64_t kListenActionApplyWinner = 0x80000;
inline constexpr std::uint64_t kListenActionKeepBefore = 0x100000;
inline constexpr std::uint64_t kListenActionRecoverOutput = 0x800000;
inline constexpr std::uint64_t kListenActionExtendIteration = 0x4000000;
inline constexpr std::uint64_t kListenActionSaveRender = 0x8000000;
inline constexpr std::uint64_t kListenActionRetryWinnerRollback = 0x10000000;
inline constexpr std::uint64_t kListenActionUnmuteAndRetry = 0x20000000;

// The status texts of a snapshot.
struct ListenRunPresentation {
    std::string decisionActionSummary;
    std::string runStatus;
    std::string candidateValueStatus; // diagnostics only
    std::string activePreviewStatus;
    std::string safetyStatus;
    std::string dropConfirmationDetail;  // the consequence of a pending tournament Drop Both
    std::string previewAutomationPrompt; // asked before previewed values replace automation
    std::string winnerAutomationPrompt;  // the same for the winner's values
    bool previewReplacesAutomation = false;
    bool winnerReplacesAutomation = false;

    bool operator==(const ListenRunPresentation&) const = default;
};

struct ListenRunPreviewTargetSnapshot {
    std::string targetId;
    PreviewValueSource valueSource = PreviewValueSource::candidate;

    bool operator==(const ListenRunPreviewTargetSnapshot&) const = default;
};

// The Live Preview as the panel sees it.
struct ListenRunPreviewSnapshot {
    bool liveApplyActive = false;
    PreviewSourceMode sourceMode = PreviewSourceMode::outsideTournament;
    PreviewDecisionState decisionState = PreviewDecisionState::none;
    PreviewKind kind = PreviewKind::candidate;
    std::int32_t transportStopped = 1; // the transport was not playing when the preview began
    std::optional<std::int32_t> candidateNumber; // both empty for Before
    std::optional<std::uint64_t> candidateId;
    std::string activeSide; // "A", "B" or empty
    std::vector<ListenRunPreviewTargetSnapshot> targets;

    bool operator==(const ListenRunPreviewSnapshot&) const = default;
};

struct ListenRunTargetFeedback {
    std::string targetId;
    std::string adaptationMessage;
    SharedVoteHistogram voteHistogram;

    bool operator==(const ListenRunTargetFeedback&) const = default;
};

// Everything the panel shows of a Listen Run. Counters are those of the prepared run.
struct ListenRunSnapshot {
    ListenRunPhase phase = ListenRunPhase::idle;
    ListenRunSafety recoverySafety = ListenRunSafety::none;
    ListenRunDecisionKind decisionKind = ListenRunDecisionKind::none;
    ListenRunRecoveryKind recoveryKind = ListenRunRecoveryKind::none;
    ListenRunPromptKind promptKind = ListenRunPromptKind::none;
    std::int32_t heardSide = 0; // 0 A, 1 B
    std::int32_t preparedCandidateCount = 0;
    std::int32_t completedIterationCount = 0;
    std::int32_t currentMatchNumber = 0; // 1-based, 0 when none
    std::int32_t totalMatchCount = 0;
    std::int32_t tournamentCandidateCount = 0;
    std::int32_t tournamentRoundNumber = 0;
    std::int32_t tournamentMatchNumber = 0;
    std::int32_t preparationStatus = 0; // of the last preparation: 1 shortfall, 2 exhausted
    bool renderShortfall = false;
    std::optional<std::int32_t> decisionCandidateNumber; // the candidate the decision is about
    std::optional<std::uint64_t> decisionCandidateId;
    std::optional<ResolvedListenWindow> listenWindow;
    ListenRunPreviewSnapshot preview;
    // Shared by every snapshot built while the history, the targets and the adaptation stand.
    SharedVector<ListenRunTargetFeedback> targetFeedback;
    ListenRunPresentation presentation;
    ListenRunTransitionPhase transitionPhase = ListenRunTransitionPhase::none;
    bool transitionActive = false; // a transition or the first fade-in is armed or running
    bool outputActive = false;     // the audition owns the output
    bool staleAuditionRecovery = false;
    bool preparedSetStale = false;
    std::optional<std::uint64_t> targetBrowserRevision; // the host's project change count
    std::uint64_t availableActions = 0;
    std::string statusText;
    bool statusIsAttention = false;
    bool auditionMutedAwaitingRetry = false;
    std::string recoveryText;
    // The next preparation continues this run rather than starting a new one.
    bool nextPreparationIsFurther = false;
};

// What the visual mode of the decision strip draws of the current comparison.
struct VisualAuditionPresentation {
    bool available = false;                         // both sides are known
    std::array<std::int32_t, 2> candidateNumbers{}; // A and B; 0 for Before
    std::string renderedValuesA;                    // filled only when asked for
    std::string renderedValuesB;
    std::string lastDecisionText;

    bool operator==(const VisualAuditionPresentation&) const = default;
};

} // namespace tonvik
