#include "run/ListenRunCoordinator.h"

#include "model/NumberText.h"
#include "model/TargetIdentity.h"

#include "tests/run/ListenRunCoordinatorFixtures.h"
#include "tests/support/ContextSweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::CoordinatorScene;

constexpr const char* kStopped = "\nAudition stopped";

// Three of the committed candidates, the last held back for the bye: dropping the only match
// leaves no contender, and the reserved candidate meets Before at once.
void reserveBaselineCandidate(CoordinatorScene& scene) {
    CandidatePreparationCommittedState& committed = scene.access().committed();
    const std::vector<CandidateRecord> three(committed.records.begin(),
                                             committed.records.begin() + 3);
    fixture::require(scene.run().prepare(three, committed.plans, committed.seed, true, false),
                     "three candidates do not prepare");
    fixture::require(scene.run().dropBoth(), "Drop Both is refused");
    fixture::require(scene.run().baselineMatchActive(), "no Baseline Match");
    scene.loadCurrentPair();
}

TEST(ListenRunCoordinatorStatus, TheRunStatusSaysWhereTheRunIs) {
    struct Case {
        const char* name;
        bool prepared = true;
        std::function<void(CoordinatorScene&)> arrange;
        std::string status;
    };
    const std::vector<Case> cases = {
        {"muted", true, [](CoordinatorScene& s) { s.access().auditionMutedAwaitingRetry() = true; },
         "Audition muted. Was it too loud?\nLower Audition clip target, then choose Unmute and "
         "retry."},
        {"muted during a recovery", true,
         [](CoordinatorScene& s) {
             s.access().auditionMutedAwaitingRetry() = true;
             s.access().recovery("Unmute failed.", ListenRunSafety::restorationRequired);
         },
         "Unmute failed."},
        {"a failed audition start", true,
         [](CoordinatorScene& s) {
             s.host.failing.insert("applyAuditionRoutingHandoff");
             s.access().probe().begin(s.window, [] { return true; });
         },
         "Audition start failed: routing handoff could not begin."},
        {"fading", true, [](CoordinatorScene& s) { s.access().transitionPhase() = 1; },
         "Next match..."},
        {"live preview on the handed-over output", true,
         [](CoordinatorScene& s) {
             s.beginAudition();
             s.enterPreview(PreviewKind::candidate, PreviewDecisionState::none, false);
         },
         "Live Preview — Candidate #1\nAudition routing active"},
        {"nothing prepared, a notice", false,
         [](CoordinatorScene& s) { s.access().runNotice() = "Candidate Preparation Shortfall"; },
         "Candidate Preparation Shortfall"},
        {"nothing prepared, the safety status", false,
         [](CoordinatorScene& s) { s.host.audition.staleRecoveryRequired = true; },
         "Stale Tonvik audition/output state detected\nRendered candidates are unavailable after "
         "project reopen"},
        {"stale set", true, [](CoordinatorScene& s) { s.access().preparedSetStale() = true; },
         "Prepared Candidate Set is stale"},
        {"stale set, discarded with a notice", true,
         [](CoordinatorScene& s) {
             s.access().preparedSetStale() = true;
             s.access().runNotice() = "Audition media failed; comparison discarded.";
         },
         "Audition media failed; comparison discarded."},
        {"a render saved", true,
         [](CoordinatorScene& s) { s.access().statusText() = "New track \"Candidate 3\" added."; },
         "New track \"Candidate 3\" added."},
        {"first pass, stopped", true, {}, "Audition stopped"},
        {"first pass, auditioning", true, [](CoordinatorScene& s) { s.beginAudition(); }, ""},
        {"first pass after a render shortfall", true,
         [](CoordinatorScene& s) {
             s.access().renderShortfall() = true;
             s.access().preparationOutcome() = CandidatePreparationStatus::exhausted;
         },
         std::string("Candidate Render Shortfall") + kStopped},
        {"first pass after an exhausted search", true,
         [](CoordinatorScene& s) {
             s.access().preparationOutcome() = CandidatePreparationStatus::exhausted;
         },
         std::string("Candidate Search Exhaustion") + kStopped},
        {"first pass after a bounded shortfall", true,
         [](CoordinatorScene& s) {
             s.access().preparationOutcome() = CandidatePreparationStatus::boundedShortfall;
         },
         std::string("Candidate Preparation Shortfall") + kStopped},
        {"tournament", true, [](CoordinatorScene& s) { s.finishFirstPass(); },
         std::string("Tournament Round 1\nMatch 1") + kStopped},
        {"tournament Drop Both pending", true,
         [](CoordinatorScene& s) {
             s.finishFirstPass();
             s.run().dropBoth();
         },
         std::string("Dropping both candidates causes inconclusive tournament result, and "
                     "candidates will be lost.\nConfirmation pending") +
             kStopped},
        {"sole contender's Baseline Match after an exhausted search", true,
         [](CoordinatorScene& s) {
             s.access().preparationOutcome() = CandidatePreparationStatus::exhausted;
             s.leaveSoleContender();
             s.startBaselineMatch();
         },
         std::string("4 candidate prepared\nCandidate Search Exhaustion\nWinner vs. Before Match: "
                     "Before vs Candidate #2") +
             kStopped},
        {"reserved candidate's Baseline Match", true, reserveBaselineCandidate,
         std::string("Candidate vs. Before Match: Before vs Candidate #1") + kStopped},
        {"Baseline Match, candidate selected", true,
         [](CoordinatorScene& s) { s.selectInSoleContendersBaselineMatch(true); },
         "Winner vs. Before Match candidate selected: Candidate #2"},
        {"Baseline Match, Before selected", true,
         [](CoordinatorScene& s) { s.selectInSoleContendersBaselineMatch(false); },
         "Winner vs. Before Match outcome selected: Before"},
        {"Baseline Match chose the candidate", true,
         [](CoordinatorScene& s) { s.selectInSoleContendersBaselineMatch(true, true); },
         "Candidate #2 confirmed"},
        {"Baseline Match kept Before", true,
         [](CoordinatorScene& s) { s.selectInSoleContendersBaselineMatch(false, true); },
         "Before preferred"},
        {"Baseline Match dropped", true,
         [](CoordinatorScene& s) {
             s.startSoleContendersBaselineMatch();
             s.run().dropBoth();
         },
         "Before comparison dropped"},
        {"tournament winner", true, [](CoordinatorScene& s) { s.decideTournament(); },
         "Tournament winner: Candidate #2\nWinner decision ready; live output restored"},
        {"tournament winner heard", true,
         [](CoordinatorScene& s) {
             s.beginAudition();
             s.decideTournament();
         },
         "Tournament winner: Candidate #2\nHearing rendered tournament winner audition"},
        {"sole contender", true, [](CoordinatorScene& s) { s.leaveSoleContender(); },
         "Winner selected: Candidate #2"},
        {"tournament broken for a refinement", true,
         [](CoordinatorScene& s) {
             s.finishFirstPass();
             s.run().breakTournamentForRefinement();
         },
         "Iteration complete: 2 candidates selected\nTournament active"},
        {"no contender", true,
         [](CoordinatorScene& s) {
             s.run().dropBoth();
             s.run().dropBoth();
         },
         "No candidates selected. Target statistics updated."},
        {"no contender after a refusal", true,
         [](CoordinatorScene& s) {
             s.run().dropBoth();
             s.run().dropBoth();
             s.access().rejected("Vote refused.");
         },
         "Vote refused."},
        {"no contender in a recovery", true,
         [](CoordinatorScene& s) {
             s.run().dropBoth();
             s.run().dropBoth();
             s.access().recovery("Restore the output.", ListenRunSafety::restorationRequired);
             s.access().statusText() = "Later success.";
             s.access().statusIsAttention() = false;
         },
         "Restore the output."},
        {"tournament without a result", true,
         [](CoordinatorScene& s) {
             s.finishFirstPass();
             s.run().dropBoth();
             s.run().confirmTournamentDropBoth();
         },
         "Tournament inconclusive"},
        {"statistics not saved", true,
         [](CoordinatorScene& s) {
             s.access().voteHistogramSaveFailed() = true;
             s.access().voteHistogramCacheProject() = CoordinatorScene::kSourceProject;
         },
         "Audition stopped Could not save target statistics to this project."},
        {"statistics of another project not saved", true,
         [](CoordinatorScene& s) {
             s.access().voteHistogramSaveFailed() = true;
             s.access().voteHistogramCacheProject() = CoordinatorScene::kOtherProject;
         },
         "Audition stopped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoordinatorScene scene;
        scene.arrange(c.prepared, c.arrange);
        EXPECT_EQ(scene.snapshot().presentation.runStatus, c.status);
    }
}

TEST(ListenRunCoordinatorStatus, TheSafetyStatusNamesWhatTheRunStillHolds) {
    CoordinatorScene scene;
    scene.prepare();
    scene.access().recoveryText() = "Restore the output.";
    EXPECT_EQ(scene.snapshot().presentation.safetyStatus, "Restore the output.");

    scene.beginAudition();
    ASSERT_EQ(scene.enterPreview().status, CandidatePreviewStatus::done);
    scene.host.audition.staleRecoveryRequired = true;
    EXPECT_EQ(scene.snapshot().presentation.safetyStatus,
              "Stale Tonvik audition/output state detected\nRendered candidates are unavailable "
              "after project reopen\nTemporary live candidate B active\nAudition routing active");

    // The routing was given back, the Norm Gain bypass is still held.
    CoordinatorScene bypass;
    bypass.prepare();
    bypass.beginAudition();
    bypass.host.audition.routingHandoffActive = false;
    const ListenRunSnapshot held = bypass.snapshot();
    EXPECT_EQ(held.presentation.safetyStatus,
              "Output routing restored\nNorm Gain restoration pending");
    EXPECT_TRUE(held.outputActive);
}

TEST(ListenRunCoordinatorStatus, TheDecisionSummaryNamesTheCandidateToApply) {
    struct Case {
        const char* name;
        std::function<void(CoordinatorScene&)> arrange;
        std::string summary;
    };
    const std::vector<Case> cases = {
        {"first pass", {}, ""},
        {"sole contender", [](CoordinatorScene& s) { s.leaveSoleContender(); },
         "Winner selected: Candidate #2"},
        {"tournament winner", [](CoordinatorScene& s) { s.decideTournament(); },
         "Tournament winner: Candidate #2"},
        {"Baseline Match, candidate selected",
         [](CoordinatorScene& s) { s.selectInSoleContendersBaselineMatch(true); },
         "Baseline Match candidate selected"},
        {"Baseline Match, Before selected",
         [](CoordinatorScene& s) { s.selectInSoleContendersBaselineMatch(false); },
         "Baseline Match Before selected"},
        {"Baseline Match chose the candidate",
         [](CoordinatorScene& s) { s.selectInSoleContendersBaselineMatch(true, true); },
         "Candidate #2 confirmed"},
        {"sole contender, stale routing",
         [](CoordinatorScene& s) {
             s.leaveSoleContender();
             s.host.audition.staleRecoveryRequired = true;
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoordinatorScene scene;
        scene.arrange(true, c.arrange);
        EXPECT_EQ(scene.snapshot().presentation.decisionActionSummary, c.summary);
    }
}

TEST(ListenRunCoordinatorStatus, DiagnosticsTellTheMatchTheValuesAndTheHistory) {
    CoordinatorScene scene;
    scene.prepare();
    for (fake::FakeControl* control : scene.controls) {
        control->label = [](double value) { return formatSignificantDigits(value, 2); };
    }
    EXPECT_EQ(scene.snapshot().presentation.candidateValueStatus, "") << "diagnostics only";
    scene.beginAudition();
    const std::string heard = scene.snapshot(true).presentation.candidateValueStatus;
    EXPECT_EQ(heard.substr(0, heard.find("\nCURRENT VALUES: ")),
              "AUDITION ROUTING HANDOFF ACTIVE\nBLIND MATCH 1 OF 2");
    EXPECT_EQ(std::count(heard.begin(), heard.end(), ';'), 3) << heard;
    EXPECT_NE(heard.find("\nCURRENT VALUES: P0="), std::string::npos) << heard;

    scene.finishFirstPass();
    const std::string tournament = scene.snapshot(true).presentation.candidateValueStatus;
    EXPECT_TRUE(tournament.starts_with(
        "AUDITION ROUTING HANDOFF ACTIVE\nTOURNAMENT ROUND 1, MATCH 1\nCURRENT VALUES: "))
        << tournament;
    scene.access().probe().stop(false);
    scene.access().probe().setState(ListenProbeState::pairLoaded);
    EXPECT_EQ(scene.snapshot(true).presentation.candidateValueStatus,
              "ITERATIONS COMPLETE: 1\nTOURNAMENT POOL: 2\nHISTORY: vote\nHISTORY: vote");
}

TEST(ListenRunCoordinatorStatus, TheActivePreviewStatusNamesWhatIsLive) {
    CoordinatorScene candidate;
    candidate.prepare();
    EXPECT_EQ(candidate.snapshot().presentation.activePreviewStatus, "");
    candidate.enterPreview(PreviewKind::candidate, PreviewDecisionState::none, false);
    EXPECT_EQ(candidate.snapshot().presentation.activePreviewStatus, "Live Preview — Candidate #1");

    CoordinatorScene winner;
    winner.prepare();
    winner.decideTournament();
    ASSERT_EQ(
        winner.enterPreview(PreviewKind::candidate, PreviewDecisionState::tournamentWinnerDecision)
            .status,
        CandidatePreviewStatus::done);
    EXPECT_EQ(winner.snapshot().presentation.activePreviewStatus,
              "Live Preview — Tournament winner #2\nAudition stopped — previewing armed candidate");

    CoordinatorScene before;
    before.prepare();
    before.leaveSoleContender();
    before.startBaselineMatch();
    ASSERT_EQ(before.enterPreview(PreviewKind::before, PreviewDecisionState::baselineMatch).status,
              CandidatePreviewStatus::done);
    const ListenRunSnapshot snapshot = before.snapshot();
    EXPECT_EQ(snapshot.presentation.activePreviewStatus, "Live Preview — Before");
    EXPECT_EQ(snapshot.preview.kind, PreviewKind::before);
    EXPECT_FALSE(snapshot.preview.candidateNumber);
    EXPECT_FALSE(snapshot.preview.candidateId);
}

TEST(ListenRunCoordinatorStatus, AValueSummaryNamesEachTargetOrIsEmpty) {
    CoordinatorScene scene;
    ListenRunCoordinatorTestAccess a = scene.access();
    scene.controls[1]->automationWriteCapability = 1;
    scene.controls[2]->automationWriteCapability = 2;
    for (fake::FakeControl* control : scene.controls) {
        control->label = [](double value) { return formatSignificantDigits(value, 2) + " dB"; };
    }
    std::vector<LiveCandidateValue> values = scene.values({0.5, 0.25, 0.75});
    values[1].automationPolicy = AutomationTargetPolicy::replaceAutomation;
    values[2].automationPolicy = AutomationTargetPolicy::replaceAutomation;
    LiveCandidateValue unknown = values[0];
    unknown.target.fxParameter->parameterIndex = 9;
    values.push_back(unknown);
    a.targets().targets[0].controlName.clear();
    EXPECT_EQ(a.displayValueSummary(values, false),
              "T=0.5 dB; P1=0.25 dB; P2=0.75 dB; " + stableTargetId(unknown.target) + "=");
    EXPECT_EQ(a.displayValueSummary(values, true), "T / P1=0.25 dB")
        << "only values that replace writable automation";
    EXPECT_EQ(a.displayValueSummary(scene.values({0.5, 0.25}), true), "");

    const std::size_t mark = scene.host.calls.size();
    a.displayValueSummary(values, false);
    const std::vector<std::string> calm(scene.host.calls.begin() + mark, scene.host.calls.end());
    std::deque<bool> armed;
    for (fake::GroundMove move : fake::groundMoves(calm)) {
        SCOPED_TRACE(move.label);
        move.call += scene.host.calls.size();
        fake::installGroundMove(scene.host, move, CoordinatorScene::kOtherProject,
                                armed.emplace_back(true));
        EXPECT_EQ(a.displayValueSummary(values, false), "");
        armed.back() = false;
        scene.host.switchToProject(CoordinatorScene::kSourceProject);
    }
}

} // namespace
} // namespace tonvik
