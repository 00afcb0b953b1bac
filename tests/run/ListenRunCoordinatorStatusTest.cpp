/*
 * Checks the texts a listen run coordinator puts into its presentation snapshot, by driving a
 * CoordinatorScene into a chosen state and comparing the resulting strings. Two tests are tables
 * in which each row gets a fresh scene, so no row can inherit state from the one before. The
 * others lead a scene through successive states, and there the order of the steps is part of the
 * test. The scene's fake host is where failures are injected by call name and where routing flags
 * are set directly. The last test asks for a value summary through the test access and repeats it
 * while the host changes ground during the call.
 */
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

// Closes the expected text of rows whose audition is not running. The leading newline makes it the
// last line of a longer status, and since this is a plain pointer, the text in front must be a
// std::string before + can join the two.
constexpr const char* kStopped = "\nAudition stopped";

// An exhausted search of three candidates, the last held back for the bye: dropping the only
// match leaves no contender, and the reserved candidate meets Before at once.
void reserveBaselineCandidate(CoordinatorScene& scene) {
    // The search has to be narrowed before prepare runs, so the row using this helper passes false
    // for prepared and leaves the preparation to it.
    scene.narrowTheSearch(2);
    scene.prepare();
    scene.dropBoth();
    // Checks the arrangement itself, so that a scene which never reached the Baseline Match is
    // reported as such and not as a puzzling text mismatch.
    fixture::require(scene.run().baselineMatchActive(), "no Baseline Match");
}

// Empties the first pass. The scene prepares four candidates, which make two matches, and each
// Drop Both discards one pair, so no contender remains after the second call.
void dropEveryMatch(CoordinatorScene& scene) {
    scene.dropBoth();
    scene.dropBoth();
}

TEST(ListenRunCoordinatorStatus, TheRunStatusSaysWhereTheRunIs) {
    struct Case {
        const char* name;
        // False for rows that influence the preparation, and so must prepare by themselves after
        // their changes, and for the row that needs no candidates.
        bool prepared = true;
        // May be empty, as in the row that looks at a prepared scene as it stands.
        std::function<void(CoordinatorScene&)> arrange;
        std::string status;
    };
    const std::vector<Case> cases = {
        {"muted", true, [](CoordinatorScene& s) { s.muteAudition(); },
         "Audition muted. Was it too loud?\nLower Audition clip target, then choose Unmute and "
         "retry."},
        {"muted during a recovery", true,
         [](CoordinatorScene& s) {
             // The audition must be running first so that there is routing to restore. With the
             // mute pending and the restoration failing, the status reports the incomplete
             // restoration and drops the advice about loudness that the plain mute row expects.
             s.beginAudition();
             s.host.audition.muteAwaitingConfirmation = true;
             s.host.failing.insert("restoreAuditionRoutingHandoff");
             s.coordinator->validateAuditionRouting();
         },
         "Audition muted; output restoration remains incomplete."},
        {"a failed audition start", true,
         [](CoordinatorScene& s) {
             // The failure is in place before the audition is resumed, so the very first handoff
             // fails and the comparison is discarded.
             s.host.failing.insert("applyAuditionRoutingHandoff");
             s.coordinator->resumeAudition();
         },
         "Audition output failed; comparison discarded."},
        {"fading", true,
         [](CoordinatorScene& s) {
             // The vote comes while the audition runs and the transport plays, which puts the
             // status into the change to the next match. The same call without a current match is
             // refused, as a later row shows.
             s.beginAudition();
             s.playTransport();
             s.coordinator->voteCurrentCandidate(nullptr);
         },
         "Next match..."},
        {"live preview entered from the audition", true,
         [](CoordinatorScene& s) {
             s.beginAudition();
             s.playTransport();
             s.enterLivePreview();
         },
         "Live Preview — Candidate #1"},
        {"nothing prepared, a notice", false,
         [](CoordinatorScene& s) {
             // Rendering fails before the run is prepared, so there are no candidates and the
             // notice stands alone, without the line about the stopped audition that follows it in
             // a prepared run.
             s.host.rendering.succeeds = false;
             s.prepareRun();
         },
         "Candidate Render Shortfall"},
        {"nothing prepared, the safety status", false,
         [](CoordinatorScene& s) { s.host.audition.staleRecoveryRequired = true; },
         "Stale Tonvik audition/output state detected\nRendered candidates are unavailable after "
         "project reopen"},
        {"stale set", true, [](CoordinatorScene& s) { s.hideHeardTarget(); },
         "Prepared Candidate Set is stale because targets whose variation was heard are hidden"},
        {"a render saved", true,
         [](CoordinatorScene& s) { s.coordinator->saveCurrentAuditionRender(); },
         "New track \"Saved render #1\" created (muted, audition level stored as take gain)"},
        {"first pass, stopped", true, {}, "Audition stopped"},
        {"first pass, auditioning", true, [](CoordinatorScene& s) { s.beginAudition(); }, ""},
        {"first pass after a render shortfall", true,
         [](CoordinatorScene& s) {
             // Sets the outcome through the test access, without provoking it. Exhausted with true
             // reads as a render shortfall, while exhausted with false, used further down, reads
             // as search exhaustion: the flag decides between the two texts.
             s.access().notePreparation(CandidatePreparationStatus::exhausted, true);
         },
         std::string("Candidate Render Shortfall") + kStopped},
        {"first pass after an exhausted search", false,
         [](CoordinatorScene& s) {
             // Reaches the exhaustion through a real preparation: the search is narrowed first,
             // and then six candidates are requested.
             s.narrowTheSearch(4);
             s.prepare(6);
         },
         std::string("Candidate Search Exhaustion") + kStopped},
        {"first pass after a bounded shortfall", true,
         [](CoordinatorScene& s) {
             s.access().notePreparation(CandidatePreparationStatus::boundedShortfall, false);
         },
         std::string("Candidate Preparation Shortfall") + kStopped},
        {"tournament", true, [](CoordinatorScene& s) { s.finishFirstPass(); },
         std::string("Tournament Round 1\nMatch 1") + kStopped},
        {"tournament Drop Both pending", true,
         [](CoordinatorScene& s) {
             // In the tournament a Drop Both only asks for confirmation and the status carries the
             // warning. The row that also confirms it ends in "Tournament inconclusive".
             s.finishFirstPass();
             s.dropBoth();
         },
         std::string("Dropping both candidates causes inconclusive tournament result, and "
                     "candidates will be lost.\nConfirmation pending") +
             kStopped},
        {"sole contender's Baseline Match after an exhausted search", true,
         [](CoordinatorScene& s) {
             // The status is stacked from separate parts: the number prepared, the preparation
             // notice, the match and the audition state. The audition is stopped at the end so
             // that the last part is the stopped line.
             s.access().notePreparation(CandidatePreparationStatus::exhausted, false);
             s.startSoleContendersBaselineMatch();
             fixture::require(s.coordinator->stopAudition().status ==
                                  ListenRunCommandStatus::applied,
                              "the audition does not stop");
         },
         std::string("4 candidate prepared\nCandidate Search Exhaustion\nWinner vs. Before Match: "
                     "Before vs Candidate #2") +
             kStopped},
        {"reserved candidate's Baseline Match", false, reserveBaselineCandidate,
         std::string("3 candidate prepared\nCandidate Search Exhaustion\nCandidate vs. Before "
                     "Match: Before vs Candidate #3") +
             kStopped},
        {"Baseline Match, candidate selected", true,
         [](CoordinatorScene& s) { s.selectInSoleContendersBaselineMatch(true); },
         "Winner vs. Before Match candidate selected: Candidate #2"},
        {"Baseline Match, Before selected", true,
         [](CoordinatorScene& s) { s.selectInSoleContendersBaselineMatch(false); },
         "Winner vs. Before Match outcome selected: Before"},
        {"Baseline Match chose the candidate", true,
         [](CoordinatorScene& s) {
             // Selecting and confirming are separate steps. After the first the status still
             // speaks of the match and its selected side; only the confirmation turns it into the
             // final result.
             s.selectInSoleContendersBaselineMatch(true);
             s.access().confirmCandidateSelection();
         },
         "Candidate #2 confirmed"},
        {"Baseline Match kept Before", true,
         [](CoordinatorScene& s) {
             s.selectInSoleContendersBaselineMatch(false);
             s.access().confirmBeforeSelection();
         },
         "Before preferred"},
        {"Baseline Match dropped", true,
         [](CoordinatorScene& s) {
             s.startSoleContendersBaselineMatch();
             s.dropBoth();
         },
         "Before comparison dropped"},
        {"tournament winner", true, [](CoordinatorScene& s) { s.decideTournament(); },
         "Tournament winner: Candidate #2\nWinner decision ready; live output restored"},
        {"tournament winner heard", true,
         [](CoordinatorScene& s) {
             // Hearing the winner after the decision keeps the first line and replaces the second,
             // which otherwise says that the live output is restored.
             s.decideTournament();
             s.beginAudition();
         },
         "Tournament winner: Candidate #2\nHearing rendered tournament winner audition"},
        {"sole contender", true, [](CoordinatorScene& s) { s.leaveSoleContender(); },
         "Winner selected: Candidate #2"},
        {"tournament broken for a refinement", true,
         [](CoordinatorScene& s) {
             s.finishFirstPass();
             s.access().breakTournamentForRefinement();
         },
         "Iteration complete: 2 candidates selected\nTournament active"},
        {"no contender", true, dropEveryMatch,
         "No candidates selected. Target statistics updated."},
        {"no contender after a refusal", true,
         [](CoordinatorScene& s) {
             // The run has ended without a contender, so the vote is refused, and the refusal
             // takes the place of the text about the updated statistics.
             dropEveryMatch(s);
             s.coordinator->voteCurrentCandidate(nullptr);
         },
         "No current candidate can be voted."},
        {"no contender in a recovery", true,
         [](CoordinatorScene& s) {
             s.beginAudition();
             s.dropBoth();
             // The failure is injected between the two drops because the second one empties the
             // first pass and is the one that has to give the routing back.
             s.host.failing.insert("restoreAuditionRoutingHandoff");
             s.coordinator->dropBoth();
             // Clearing the failures lets the level change succeed. The row then proves that a
             // later success does not push the recovery message out of the status.
             s.host.failing.clear();
             s.coordinator->setAuditionLevel(true, -20.0); // a later success
         },
         "Stop Audition was incomplete; output recovery remains active."},
        {"tournament without a result", true,
         [](CoordinatorScene& s) {
             s.finishFirstPass();
             s.dropBoth();
             fixture::require(s.coordinator->confirmTournamentDropBoth().status ==
                                  ListenRunCommandStatus::applied,
                              "the drop is not confirmed");
         },
         "Tournament inconclusive"},
        {"statistics not saved", true,
         [](CoordinatorScene& s) {
             // The vote itself goes through and only saving its statistics fails, so the failure
             // text is appended to the ordinary status after a space.
             s.host.failing.insert("saveVoteHistograms");
             s.voteFor(s.run().currentMatchIndexA());
         },
         "Audition stopped Could not save target statistics to this project."},
        {"statistics of another project not saved", true,
         [](CoordinatorScene& s) {
             // A failed save is tied to the project it belongs to. Flagged for another project, it
             // leaves the status of the current run untouched.
             s.access().flagVoteHistogramSaveFailed(CoordinatorScene::kOtherProject);
         },
         "Audition stopped"},
    };
    for (const Case& c : cases) {
        // Names the row in the output of a failing expectation, which would otherwise point at the
        // same line for the whole table.
        SCOPED_TRACE(c.name);
        CoordinatorScene scene;
        scene.arrange(c.prepared, c.arrange);
        EXPECT_EQ(scene.snapshot().presentation.runStatus, c.status);
    }
}

TEST(ListenRunCoordinatorStatus, TheSafetyStatusNamesWhatTheRunStillHolds) {
    CoordinatorScene scene;
    scene.prepare();
    // Nothing is held any more but the recovery: its text.
    scene.host.failing.insert("clearAuditionRenderMedia");
    // The cancellation fails while clearing the media, so the run is retained and the safety
    // status explains why. The injected failure is removed afterwards so that recoverOutput can
    // succeed.
    scene.coordinator->cancelRun();
    scene.host.failing.clear();
    EXPECT_EQ(scene.snapshot().presentation.safetyStatus,
              "Cancel Run could not clear render media; run retained.");
    ASSERT_EQ(scene.coordinator->recoverOutput().status, ListenRunCommandStatus::applied);

    scene.beginAudition();
    EXPECT_EQ(scene.snapshot().presentation.safetyStatus, "Audition routing active");
    scene.enterLivePreview();
    // Raised while the live preview is active, so the safety status must list both conditions, the
    // stale state first and the live candidate last.
    scene.host.audition.staleRecoveryRequired = true;
    EXPECT_EQ(scene.snapshot().presentation.safetyStatus,
              "Stale Tonvik audition/output state detected\nRendered candidates are unavailable "
              "after project reopen\nTemporary live candidate B active");

    // The routing was given back, the Norm Gain bypass is still held.
    CoordinatorScene bypass;
    bypass.prepare();
    bypass.beginAudition();
    // Changes the host's flag alone, which leaves the coordinator still holding the bypass. That
    // remainder is enough to keep outputActive true in the snapshot.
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
         [](CoordinatorScene& s) {
             s.selectInSoleContendersBaselineMatch(true);
             s.access().confirmCandidateSelection();
         },
         "Candidate #2 confirmed"},
        {"sole contender, stale routing",
         [](CoordinatorScene& s) {
             s.leaveSoleContender();
             // The same sole contender gives a summary in an earlier row. Stale routing empties
             // it, so no candidate is offered for applying.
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
    // The value status is filled only when the snapshot is asked for diagnostics by passing true.
    EXPECT_EQ(scene.snapshot().presentation.candidateValueStatus, "") << "diagnostics only";
    scene.beginAudition();
    const std::string heard = scene.snapshot(true).presentation.candidateValueStatus;
    // Compares just the part before the values. If the marker were missing, find would return npos
    // and substr the whole text, which is why the marker is looked for separately below.
    EXPECT_EQ(heard.substr(0, heard.find("\nCURRENT VALUES: ")),
              "AUDITION ROUTING HANDOFF ACTIVE\nBLIND MATCH 1 OF 2");
    EXPECT_EQ(std::count(heard.begin(), heard.end(), ';'), 3) << heard;
    EXPECT_NE(heard.find("\nCURRENT VALUES: P0="), std::string::npos) << heard;

    // Moves on with the audition still running, so the handoff line stays and only the match line
    // changes to the tournament's.
    scene.finishFirstPass();
    const std::string tournament = scene.snapshot(true).presentation.candidateValueStatus;
    EXPECT_TRUE(tournament.starts_with(
        "AUDITION ROUTING HANDOFF ACTIVE\nTOURNAMENT ROUND 1, MATCH 1\nCURRENT VALUES: "))
        << tournament;
    // Stopping gives the routing back, and the diagnostics change from the current match to the
    // counters and the history.
    ASSERT_EQ(scene.coordinator->stopAudition().status, ListenRunCommandStatus::applied);
    // The numbers follow from the first pass: two matches were each decided by a vote, which gives
    // two history entries and two winners in the pool.
    EXPECT_EQ(scene.snapshot(true).presentation.candidateValueStatus,
              "ITERATIONS COMPLETE: 1\nTOURNAMENT POOL: 2\nHISTORY: vote\nHISTORY: vote");
}

TEST(ListenRunCoordinatorStatus, TheActivePreviewStatusNamesWhatIsLive) {
    CoordinatorScene candidate;
    candidate.prepare();
    EXPECT_EQ(candidate.snapshot().presentation.activePreviewStatus, "");
    candidate.playTransport();
    candidate.enterLivePreview();
    EXPECT_EQ(candidate.snapshot().presentation.activePreviewStatus, "Live Preview — Candidate #1");

    CoordinatorScene winner;
    winner.prepare();
    winner.decideTournament();
    // Previewing a decided winner uses its own wording and adds a second line, unlike the preview
    // of a candidate in the first pass.
    winner.enterLivePreview();
    EXPECT_EQ(winner.snapshot().presentation.activePreviewStatus,
              "Live Preview — Tournament winner #2\nAudition stopped — previewing armed candidate");

    CoordinatorScene before;
    before.prepare();
    before.leaveSoleContender();
    before.startBaselineMatch();
    // Before is not a candidate, so the snapshot carries the preview kind but neither a candidate
    // number nor an id.
    before.enterLivePreview(ListenRunPreviewChoice::before);
    const ListenRunSnapshot snapshot = before.snapshot();
    EXPECT_EQ(snapshot.presentation.activePreviewStatus, "Live Preview — Before");
    EXPECT_EQ(snapshot.preview.kind, PreviewKind::before);
    EXPECT_FALSE(snapshot.preview.candidateNumber);
    EXPECT_FALSE(snapshot.preview.candidateId);
}

TEST(ListenRunCoordinatorStatus, AValueSummaryNamesEachTargetOrIsEmpty) {
    CoordinatorScene scene;
    ListenRunCoordinatorTestAccess a = scene.access();
    // Both targets get the replacing policy below, but they differ in write capability: the
    // filtered summary accepts 1 and leaves 2 out.
    scene.controls[1]->automationWriteCapability = 1;
    scene.controls[2]->automationWriteCapability = 2;
    for (fake::FakeControl* control : scene.controls) {
        control->label = [](double value) { return formatSignificantDigits(value, 2) + " dB"; };
    }
    std::vector<LiveCandidateValue> values = scene.values({0.5, 0.25, 0.75});
    values[1].automationPolicy = AutomationTargetPolicy::replaceAutomation;
    values[2].automationPolicy = AutomationTargetPolicy::replaceAutomation;
    // A copy pointing at a parameter that matches no target of the run. It is still listed, under
    // its stable id and with nothing after the equals sign.
    LiveCandidateValue unknown = values[0];
    unknown.target.fxParameter->parameterIndex = 9;
    values.push_back(unknown);
    ListenRunTargetSettingsCommand unnamed;
    unnamed.targets = a.targets();
    // Without a control name the first target is shown as "T" alone, where the others show their
    // own name.
    unnamed.targets.targets[0].controlName.clear();
    ASSERT_EQ(scene.coordinator->targetSettingsChanged(unnamed).status,
              ListenRunCommandStatus::applied);
    EXPECT_EQ(a.displayValueSummary(values, false),
              "T=0.5 dB; P1=0.25 dB; P2=0.75 dB; " + stableTargetId(unknown.target) + "=");
    EXPECT_EQ(a.displayValueSummary(values, true), "T / P1=0.25 dB")
        << "only values that replace writable automation";
    // These values are built afresh without the replacing policy, so the filter leaves nothing and
    // the result is an empty string.
    EXPECT_EQ(a.displayValueSummary(scene.values({0.5, 0.25}), true), "");

    // Marks the end of the host's call log, so that the slice taken next holds just the calls of
    // one undisturbed summary.
    const std::size_t mark = scene.host.calls.size();
    a.displayValueSummary(values, false);
    const std::vector<std::string> calm(scene.host.calls.begin() + mark, scene.host.calls.end());
    // A deque keeps references to earlier flags valid while it grows, and it holds real bool
    // objects, which std::vector<bool> does not.
    std::deque<bool> armed;
    for (fake::GroundMove move : fake::groundMoves(calm)) {
        SCOPED_TRACE(move.label);
        // Moves are numbered within the undisturbed slice, while the host's log keeps growing.
        // With 40 calls logged so far, a move at call 2 is shifted to call 42; the size is read
        // anew for each move.
        move.call += scene.host.calls.size();
        fake::installGroundMove(scene.host, move, CoordinatorScene::kOtherProject,
                                armed.emplace_back(true));
        EXPECT_EQ(a.displayValueSummary(values, false), "");
        // Disarms the move before returning to the source project, so that it cannot act during
        // the next round, which has to start from undisturbed ground.
        armed.back() = false;
        scene.host.switchToProject(CoordinatorScene::kSourceProject);
    }
}

} // namespace
} // namespace tonvik
