/*
 * Checks what a ListenRunCoordinator's snapshot says in each state of a run, and that taking one
 * leaves the host as it was. A table pairs arranged states with their phase, action mask, decision
 * and prompt. Other tests move the project ground during the snapshot's host calls, compare the
 * kept target feedback with one built from the history, and look at the run from another project
 * tab. The scenes share one pattern: reach the state first, note the host's call or write count,
 * then take the snapshot and compare.
 */
#include "run/ListenRunCoordinator.h"

#include "tests/run/ListenRunCoordinatorFixtures.h"
#include "tests/support/ContextSweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::CoordinatorScene;
using Decision = ListenRunDecisionKind;
using Phase = ListenRunPhase;
using Prompt = ListenRunPromptKind;

// A plain function for the arrange tables. The scene's own method has a further parameter with a
// default, and a default is lost when a method is stored in a std::function by pointer.
void enterPreview(CoordinatorScene& scene) {
    scene.enterLivePreview();
}

// The audition heard, the transport playing: the next vote fades out.
void voteWhilePlaying(CoordinatorScene& scene) {
    scene.beginAudition();
    scene.playTransport();
    // The message tells a vote that starts a fade from one that moves on at once, so a scene that
    // does not fade stops here and not in a later, less clear failure.
    fixture::require(scene.coordinator->voteCurrentCandidate(nullptr).message == "Next match...",
                     "the vote does not fade");
}

// Removes the render from the host only; the run and its record still name it. The handle is
// dereferenced, so the heard candidate must have been rendered.
void loseHeardRender(CoordinatorScene& scene) {
    const CandidateRecord& heard = scene.record(scene.run().currentCandidateIndex());
    scene.host.media.retainedRenders.erase(*heard.renderHandle);
}

// Started, then stopped: the Baseline Match waits with its pair loaded.
void startWinnersBaselineMatch(CoordinatorScene& scene) {
    scene.decideTournament();
    scene.startBaselineMatch();
    // The stop has to succeed, otherwise the output would still be active and the states built on
    // this would not show the waiting decision.
    fixture::require(scene.coordinator->stopAudition().status == ListenRunCommandStatus::applied,
                     "the audition does not stop");
}

// The actions are compared as one whole mask, so an action gained or lost in a state fails its
// case even if nobody thought of checking it. When a mask is meant to change, the new value has to
// be entered here for each state it touches.
TEST(ListenRunCoordinatorSnapshot, EachStateHasItsPhaseDecisionPromptAndActions) {
    // The defaults describe a prepared first pass without a prompt, so a case names only what
    // differs. Designated initializers must follow the order of these members, and phase and
    // actions have no default and need to be given.
    struct Case {
        const char* name;
        bool prepared = true;
        std::function<void(CoordinatorScene&)> arrange;
        Phase phase;
        std::uint64_t actions;
        Decision decision = Decision::firstPassMatch;
        Prompt prompt = Prompt::none;
    };
    const std::vector<Case> cases = {
        {.name = "nothing prepared",
         .prepared = false,
         .arrange = {},
         .phase = Phase::idle,
         .actions = 0x1,
         .decision = Decision::none},
        {.name = "pair loaded",
         .arrange =
             [](CoordinatorScene& s) {
                 // Starting and then stopping loads the pair without leaving the output active,
                 // which keeps the phase at prepared.
                 s.beginAudition();
                 fixture::require(s.coordinator->stopAudition().status ==
                                      ListenRunCommandStatus::applied,
                                  "the audition does not stop");
             },
         .phase = Phase::prepared,
         .actions = 0x800044E},
        {.name = "pair loaded, heard render gone",
         .arrange = loseHeardRender,
         .phase = Phase::prepared,
         .actions = 0x44E},
        {.name = "auditioning",
         .arrange = [](CoordinatorScene& s) { s.beginAudition(); },
         .phase = Phase::auditionOutputActive,
         .actions = 0x800067E},
        {.name = "auditioning, routing changed by the user",
         .arrange =
             [](CoordinatorScene& s) {
                 s.beginAudition();
                 // Costs the same single bit as the lost render in the prepared state: there
                 // 0x800044E becomes 0x44E, here 0x800067E becomes 0x67E.
                 s.host.audition.routingInvariantHolds = false;
             },
         .phase = Phase::auditionOutputActive,
         .actions = 0x67E},
        {.name = "first fade-in armed with the output",
         .arrange =
             [](CoordinatorScene& s) {
                 // The transport is not playing, so the fade-in is armed and has not begun. The
                 // output is active, yet the mask lacks the bits 0x8000044 that plain auditioning
                 // has: 0x800067E against 0x63A.
                 fixture::require(s.coordinator->resumeAudition().status ==
                                      ListenRunCommandStatus::applied,
                                  "the audition does not resume");
             },
         .phase = Phase::auditionOutputActive,
         .actions = 0x63A},
        {.name = "first fade-in armed, output not handed over",
         .arrange = {},
         .phase = Phase::prepared,
         .actions = 0x800044E},
        {.name = "first fade-in running",
         .arrange =
             [](CoordinatorScene& s) {
                 s.coordinator->resumeAudition();
                 // Playing plus one tick sets the armed fade-in going. Phase and mask stay those
                 // of the armed state, so the start of the fade does not show as a match
                 // transition.
                 s.playTransport();
                 s.tick();
             },
         .phase = Phase::auditionOutputActive,
         .actions = 0x63A},
        {.name = "fade-out",
         .arrange = voteWhilePlaying,
         .phase = Phase::matchTransition,
         .actions = 0x600},
        {.name = "fade-in",
         .arrange =
             [](CoordinatorScene& s) {
                 voteWhilePlaying(s);
                 // Goes on from the fade-out of the previous case. The mask grows from 0x600 to
                 // 0x630, so the two bits 0x30 come back as soon as the next match fades in.
                 while (s.snapshot().transitionPhase != ListenRunTransitionPhase::fadeIn) {
                     s.tick();
                 }
             },
         .phase = Phase::matchTransition,
         .actions = 0x630},
        {.name = "muted",
         .arrange = [](CoordinatorScene& s) { s.muteAudition(); },
         .phase = Phase::prepared,
         .actions = 0x20000400},
        {.name = "recovery",
         .arrange = [](CoordinatorScene& s) { s.failStopAudition(); },
         .phase = Phase::recoveryPending,
         .actions = 0x800600},
        {.name = "recovery, muted during a fade",
         .arrange =
             [](CoordinatorScene& s) {
                 voteWhilePlaying(s);
                 // The mute and the failing routing handoff together bring the tick into recovery
                 // with the audition muted. The fade has to be running already, as it is the
                 // tick's work that fails.
                 s.host.audition.muteAwaitingConfirmation = true;
                 s.host.failing.insert("restoreAuditionRoutingHandoff");
                 s.tick();
                 // Cleared before the snapshot is taken, so that the recovery shown is the one the
                 // coordinator remembers and not a host call that still fails.
                 s.host.failing.clear();
                 fixture::require(s.snapshot().auditionMutedAwaitingRetry, "not muted");
             },
         .phase = Phase::recoveryPending,
         .actions = 0x800600},
        {.name = "recovery with a live candidate",
         .arrange =
             [](CoordinatorScene& s) {
                 // The preview comes first, because only a live one can fail to be restored.
                 // Against plain recovery the mask gains 0x80, from 0x800600 to 0x800680.
                 enterPreview(s);
                 s.failPreviewRestore();
             },
         .phase = Phase::recoveryPending,
         .actions = 0x800680},
        {.name = "recovery with a winner rollback pending",
         .arrange = [](CoordinatorScene& s) { s.leaveWinnerRollbackPending(); },
         .phase = Phase::recoveryPending,
         .actions = 0x10800680},
        {.name = "live preview",
         .arrange = enterPreview,
         .phase = Phase::previewEngaged,
         .actions = 0x4000586},
        {.name = "live preview, heard render gone",
         .arrange =
             [](CoordinatorScene& s) {
                 enterPreview(s);
                 // Losing the render under a live preview takes two bits, 0x4000004, from the
                 // mask: 0x4000586 becomes 0x582. The preview itself stays engaged.
                 loseHeardRender(s);
             },
         .phase = Phase::previewEngaged,
         .actions = 0x582},
        {.name = "stale set",
         .arrange = [](CoordinatorScene& s) { s.hideHeardTarget(); },
         .phase = Phase::prepared,
         .actions = 0x400},
        {.name = "stale set with a live candidate",
         .arrange =
             [](CoordinatorScene& s) {
                 // Made stale before the preview is entered, which shows that a preview can still
                 // be entered from a stale set. The mask gains the same 0x80 that a live candidate
                 // adds during recovery.
                 s.hideHeardTarget();
                 enterPreview(s);
             },
         .phase = Phase::previewEngaged,
         .actions = 0x480},
        {.name = "tournament Drop Both pending",
         .arrange =
             [](CoordinatorScene& s) {
                 s.finishFirstPass();
                 // In a tournament the drop is not carried out at once: the decision is still the
                 // match, with a prompt to confirm. Next to a loaded first pass pair, the mask
                 // gains 0x7000.
                 s.dropBoth();
             },
         .phase = Phase::prepared,
         .actions = 0x800744E,
         .decision = Decision::tournamentMatch,
         .prompt = Prompt::tournamentDropConfirmation},
        {.name = "tournament winner",
         .arrange = [](CoordinatorScene& s) { s.decideTournament(); },
         .phase = Phase::decisionPending,
         .actions = 0x8099402,
         .decision = Decision::tournamentWinner,
         .prompt = Prompt::tournamentCompletion},
        {.name = "Baseline Match of the tournament winner",
         .arrange = startWinnersBaselineMatch,
         .phase = Phase::decisionPending,
         .actions = 0x1446,
         .decision = Decision::baselineMatch},
        {.name = "Baseline Match, Before selected",
         .arrange =
             [](CoordinatorScene& s) {
                 startWinnersBaselineMatch(s);
                 // Index -1 stands for Before in a vote; the candidate's side is voted for with
                 // baselineMatchCandidateIndex, as in the next case.
                 s.voteFor(-1);
             },
         .phase = Phase::decisionPending,
         .actions = 0x161402,
         .decision = Decision::baselineBeforeSelected,
         .prompt = Prompt::baselineConclusion},
        {.name = "Baseline Match, candidate selected",
         .arrange =
             [](CoordinatorScene& s) {
                 startWinnersBaselineMatch(s);
                 s.voteFor(s.run().baselineMatchCandidateIndex());
             },
         .phase = Phase::decisionPending,
         .actions = 0x80E1402,
         .decision = Decision::baselineCandidateSelected,
         .prompt = Prompt::baselineConclusion},
        {.name = "Baseline Match chose the candidate",
         .arrange =
             [](CoordinatorScene& s) {
                 startWinnersBaselineMatch(s);
                 s.voteFor(s.run().baselineMatchCandidateIndex());
                 // Confirming turns the selected candidate into the chosen one and removes the
                 // conclusion prompt, while the phase stays decisionPending.
                 s.access().confirmCandidateSelection();
             },
         .phase = Phase::decisionPending,
         .actions = 0x8081446,
         .decision = Decision::baselineCandidateChosen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoordinatorScene scene;
        scene.arrange(c.prepared, c.arrange);
        // Counted after the arrangement, which may write as it likes; only writes made by the
        // snapshot itself would change the number.
        const std::size_t writes = scene.host.writes.size();
        const ListenRunSnapshot snapshot = scene.snapshot();
        EXPECT_EQ(snapshot.phase, c.phase);
        EXPECT_EQ(snapshot.availableActions, c.actions) << std::hex << snapshot.availableActions;
        EXPECT_EQ(snapshot.decisionKind, c.decision);
        EXPECT_EQ(snapshot.promptKind, c.prompt);
        EXPECT_EQ(scene.host.writes.size(), writes) << "a snapshot writes nothing";
        // Back at zero means that whatever host operation the snapshot opened has been closed
        // again.
        EXPECT_EQ(scene.host.operationDepth, 0);
    }
}

// Targets whose policy replaces automation, the first of them writable into its automation, so
// that the automation prompts and their value summaries take part.
struct AutomationScene : CoordinatorScene {
    // The base is built with four targets before this body runs, so controls[0] exists. The run is
    // already prepared when the constructor ends, so a test goes straight on to its state without
    // calling prepare again.
    AutomationScene() : CoordinatorScene(4, AutomationTargetPolicy::replaceAutomation) {
        controls[0]->automationWriteCapability = 1;
        prepare();
    }
};

// The panel asks for a plain snapshot on every tick: a live preview's automation prompt comes
// without reading a previewed value, and says what the diagnostics snapshot says.
TEST(ListenRunCoordinatorSnapshot, ALivePreviewsPromptReadsNoValue) {
    AutomationScene scene;
    enterPreview(scene);
    // The diagnostics snapshot is taken before the mark, so the value reads it may make are not
    // counted against the plain one.
    const ListenRunSnapshot full = scene.snapshot(true);
    const std::size_t mark = scene.host.calls.size();
    const ListenRunSnapshot plain = scene.snapshot(false);
    EXPECT_TRUE(full.presentation.previewReplacesAutomation);
    EXPECT_TRUE(plain.presentation.previewReplacesAutomation);
    EXPECT_EQ(plain.presentation.previewAutomationPrompt,
              "Replace all existing automation for these targets with the preview values?");
    // Counts only the calls after the mark, which are those of the plain snapshot.
    EXPECT_EQ(std::count(scene.host.calls.begin() + static_cast<std::ptrdiff_t>(mark),
                         scene.host.calls.end(), "getTargetValue"),
              0);

    // Changed while the preview is live, and the very next snapshot follows it: the prompt depends
    // on what the control can do now, not on what it could do when the preview was entered.
    scene.controls[0]->automationWriteCapability = 0;
    EXPECT_FALSE(scene.snapshot(false).presentation.previewReplacesAutomation);
}

// Learns the host calls of an undisturbed diagnostics snapshot, then moves the ground at places
// among them. Every moved snapshot must come out as the interrupted one, with no mixture of values
// from before and after the move, and without a write or an open host operation.
TEST(ListenRunCoordinatorSnapshot, AHostCallThatMovesTheGroundGivesTheInterruptedSnapshot) {
    const std::vector<std::pair<const char*, std::function<void(CoordinatorScene&)>>> states = {
        {"auditioning", [](CoordinatorScene& s) { s.beginAudition(); }},
        {"live preview", enterPreview},
    };
    for (const auto& [name, arrange] : states) {
        SCOPED_TRACE(name);
        AutomationScene calm;
        arrange(calm);
        const std::size_t mark = calm.host.calls.size();
        const ListenRunSnapshot steady = calm.snapshot(true);
        ASSERT_NE(steady.phase, Phase::recoveryPending);
        // These conditions make the sweep worth running: the candidate values, a replacement
        // prompt and its summary must all be in the snapshot, or the host calls behind them would
        // not be among those disturbed.
        ASSERT_FALSE(steady.presentation.candidateValueStatus.empty());
        // A live preview carries its own prompt and an audition carries the winner's, so the one
        // to inspect depends on the state.
        const bool previewPrompt = steady.presentation.previewReplacesAutomation;
        ASSERT_TRUE(previewPrompt || steady.presentation.winnerReplacesAutomation);
        ASSERT_NE((previewPrompt ? steady.presentation.previewAutomationPrompt
                                 : steady.presentation.winnerAutomationPrompt)
                      .find("\n\n"),
                  std::string::npos)
            << "the diagnostics summary takes part";
        const std::vector<std::string> calmCalls(calm.host.calls.begin() + mark,
                                                 calm.host.calls.end());
        // A snapshot changes nothing, so one scene serves every move: each is placed in the
        // next snapshot's calls, and the ground is put back after it.
        std::deque<bool> armed;
        for (fake::GroundMove move : fake::groundMoves(calmCalls)) {
            SCOPED_TRACE(move.label);
            // Turns a place within the calm calls into one in the scene's whole list, which keeps
            // growing from round to round. With 200 calls recorded so far, place 4 becomes 204.
            move.call += calm.host.calls.size();
            fake::installGroundMove(calm.host, move, CoordinatorScene::kOtherProject,
                                    armed.emplace_back(true));
            const std::size_t writes = calm.host.writes.size();
            const ListenRunSnapshot moved = calm.snapshot(true);
            // Disarmed straight after the snapshot, so that neither the switch back nor a later
            // round can set this move off again.
            armed.back() = false;
            EXPECT_TRUE(fixture::isInterruptedSnapshot(moved));
            EXPECT_EQ(calm.host.writes.size(), writes);
            EXPECT_EQ(calm.host.operationDepth, 0);
            calm.host.switchToProject(CoordinatorScene::kSourceProject);
        }
        const std::size_t again = calm.host.calls.size();
        // After all the interruptions a steady snapshot offers the same actions with the same
        // calls, so no interrupted answer has been kept and no question is skipped because of one.
        EXPECT_EQ(calm.snapshot(true).availableActions, steady.availableActions);
        EXPECT_EQ(std::vector<std::string>(calm.host.calls.begin() + again, calm.host.calls.end()),
                  calmCalls)
            << "the snapshot asks the host the same questions on steady ground";
    }
}

// Takes one run to a sole contender and reads each counter, then uses further scenes for the
// adaptation message and the preview fields.
TEST(ListenRunCoordinatorSnapshot, TheSnapshotCarriesTheRunsCountersFeedbackAndPreview) {
    CoordinatorScene scene;
    // Before any preparation there is no run to go further with, and no browser revision is
    // reported.
    EXPECT_FALSE(scene.snapshot().nextPreparationIsFurther);
    EXPECT_FALSE(scene.snapshot().targetBrowserRevision);
    scene.host.activeProject().targetBrowserRevision = 7;
    scene.prepare();
    const std::int32_t winner = scene.run().currentMatchIndexA();
    scene.voteFor(winner);
    // One vote and one drop get through both matches of the four candidates. So one iteration is
    // complete and one contender is left, and the current match number is 0 because no match is
    // on.
    scene.dropBoth();

    ListenRunSnapshot snapshot = scene.snapshot();
    EXPECT_EQ(snapshot.targetBrowserRevision, 7u);
    EXPECT_TRUE(snapshot.nextPreparationIsFurther);
    EXPECT_EQ(snapshot.preparedCandidateCount, 4);
    EXPECT_EQ(snapshot.completedIterationCount, 1);
    EXPECT_EQ(snapshot.totalMatchCount, 2);
    EXPECT_EQ(snapshot.currentMatchNumber, 0);
    EXPECT_EQ(snapshot.tournamentCandidateCount, 1);
    EXPECT_EQ(snapshot.decisionKind, Decision::soleSelection);
    EXPECT_EQ(snapshot.decisionCandidateNumber, scene.record(winner).candidateNumber);
    EXPECT_EQ(snapshot.decisionCandidateId, scene.record(winner).candidateId);
    // The loops below index four entries, so a shorter list has to end the test here.
    ASSERT_EQ(snapshot.targetFeedback.size(), 4u) << "every target was voted on";
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(snapshot.targetFeedback[k].targetId, scene.id(k));
        EXPECT_FALSE(snapshot.targetFeedback[k].voteHistogram.empty());
    }
    // The first pass is through: each target's feedback says what its adaptation did.
    for (std::size_t k = 0; k < 4; ++k) {
        const TargetAdaptationState* adaptation =
            scene.access().committed().adaptation.target(scene.id(k));
        // The lookup gives a pointer, which is null for a target without adaptation, so it is
        // checked before the message is read through it.
        ASSERT_NE(adaptation, nullptr);
        EXPECT_EQ(snapshot.targetFeedback[k].adaptationMessage, adaptation->evaluationReason);
    }
    // A single target gives exactly one feedback entry, so its message can be checked without
    // searching. Only the beginning is compared, as the rest depends on the range that was found.
    CoordinatorScene adapted(1);
    adapted.prepare();
    adapted.finishFirstPass();
    const std::vector<ListenRunTargetFeedback> moved = adapted.snapshot().targetFeedback.items();
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_TRUE(moved[0].adaptationMessage.starts_with("Continuous range adjusted: "))
        << moved[0].adaptationMessage;

    // Hiding a target makes the set stale, and the flag that was true above turns false for the
    // same run.
    scene.hideHeardTarget();
    EXPECT_FALSE(scene.snapshot().nextPreparationIsFurther) << "a stale set starts a new run";

    CoordinatorScene previewing;
    previewing.prepare();
    previewing.enterLivePreview();
    const ListenRunPreviewSnapshot preview = previewing.snapshot().preview;
    const CandidateRecord& heard = previewing.record(previewing.run().currentCandidateIndex());
    EXPECT_TRUE(preview.liveApplyActive);
    EXPECT_EQ(preview.kind, PreviewKind::candidate);
    EXPECT_EQ(preview.decisionState, PreviewDecisionState::none);
    EXPECT_EQ(preview.transportStopped, 1);
    EXPECT_EQ(preview.candidateNumber, heard.candidateNumber);
    EXPECT_EQ(preview.candidateId, heard.candidateId);
    // The run counts its sides from 0 while the snapshot names them: 0 is "A", anything else is
    // "B".
    EXPECT_EQ(preview.activeSide, previewing.run().currentSide() == 0 ? "A" : "B");
    ASSERT_EQ(preview.targets.size(), 4u);
    EXPECT_EQ(preview.targets[0].targetId, previewing.id(0));
    EXPECT_EQ(preview.targets[0].valueSource, PreviewValueSource::candidate);
}

// The feedback is kept between snapshots; whatever changes the history or the targets shows in
// the next one, also a history of the same length with other votes.
TEST(ListenRunCoordinatorSnapshot, TheFeedbackFollowsEveryChangeOfTheHistoryAndTheTargets) {
    CoordinatorScene scene;
    scene.prepare();
    const ListenRunCoordinatorTestAccess a = scene.access();
    // Works out the expected feedback from the run's own history, target by target. Targets
    // without a vote have no entry, so k moves on only for those that have one, and the order is
    // that of the target list.
    const auto expectFeedbackOfTheRun = [&](const char* when) {
        SCOPED_TRACE(when);
        const std::vector<ListenRunTargetFeedback> feedback =
            scene.snapshot().targetFeedback.items();
        std::size_t k = 0;
        for (const CapturedTarget& target : a.targets().targets) {
            const std::vector<VoteHistogramBin> expected =
                voteHistogram(scene.run().history(), target.stableId);
            if (!expected.empty()) {
                // Guards the index below. A failed assertion leaves only this lambda, and the test
                // goes on with its next step.
                ASSERT_LT(k, feedback.size());
                EXPECT_EQ(feedback[k].targetId, target.stableId);
                EXPECT_EQ(feedback[k].voteHistogram, expected);
                ++k;
            }
        }
        // Catches entries left over at the end, such as one for a target that has been removed.
        EXPECT_EQ(k, feedback.size());
    };
    expectFeedbackOfTheRun("nothing decided");
    scene.voteFor(scene.run().currentMatchIndexA());
    expectFeedbackOfTheRun("one vote");
    ListenRunTargetSettingsCommand removed;
    removed.targets = a.targets();
    // Takes out the second target after the vote, so the feedback has to lose an entry from its
    // middle and not merely its last one.
    removed.targets.targets.erase(removed.targets.targets.begin() + 1);
    ASSERT_EQ(scene.coordinator->targetSettingsChanged(removed).status,
              ListenRunCommandStatus::applied);
    expectFeedbackOfTheRun("a target removed");

    // The same run prepared again, its first match decided the other way.
    scene.access().voteFirstMatchAgainForB();
    // The length is the same as before, with the vote gone the other way. Feedback renewed only
    // when the history grows or shrinks would still show the old vote.
    ASSERT_EQ(scene.run().history().size(), 1u);
    expectFeedbackOfTheRun("another vote in a history as long");
}

// Every step of a run that moves what the feedback is made of (the history, the targets, the
// search adaptation) shows in the next snapshot exactly as a feedback built afresh says it.
TEST(ListenRunCoordinatorSnapshot, TheKeptFeedbackEqualsAFreshOneAfterEveryStep) {
    // The steps are taken one after another in a single scene, so each relies on what the earlier
    // ones left and their order cannot be changed freely. The flag says whether the feedback has
    // to differ from that after the step before.
    struct Step {
        const char* name;
        std::function<void(CoordinatorScene&)> take;
        bool movesFeedback;
    };
    // Sends the whole target list with one edit, as a settings change does. The target id is
    // filled in only for rebaseTarget, and there it is the first target, the one that the step
    // edits.
    const auto settingsChanged = [](CoordinatorScene& s, ListenRunTargetSettingsChange change,
                                    const std::function<void(AdjustTargetList&)>& edit) {
        ListenRunTargetSettingsCommand command;
        command.targets = s.access().targets();
        edit(command.targets);
        command.change = change;
        command.targetId = change == ListenRunTargetSettingsChange::rebaseTarget ? s.id(0) : "";
        fixture::require(s.coordinator->targetSettingsChanged(command).status ==
                             ListenRunCommandStatus::applied,
                         "the target settings change is refused");
    };
    const std::vector<Step> steps = {
        {"a vote", [](CoordinatorScene& s) { s.voteFor(s.run().currentMatchIndexA()); }, true},
        {"the side switched",
         [](CoordinatorScene& s) {
             fixture::require(s.coordinator->switchCandidate().status ==
                                  ListenRunCommandStatus::applied,
                              "the switch is refused");
         },
         false},
        {"the first pass finished, its ranges adapted",
         [](CoordinatorScene& s) { s.finishFirstPass(); }, true},
        {"the adapted target's range edited",
         [&](CoordinatorScene& s) {
             settingsChanged(s, ListenRunTargetSettingsChange::rebaseTarget,
                             [&s](AdjustTargetList& list) {
                                 CapturedTarget& edited = list.targets.at(0);
                                 // Reaches through the optional search setup and its continuous
                                 // part, so it needs a target that is searched continuously.
                                 edited.searchSetup->continuous->minimum = s.resolved(edited, 0.2);
                             });
         },
         true},
        {"a tournament vote", [](CoordinatorScene& s) { s.voteFor(s.run().currentMatchIndexA()); },
         true},
        {"a refinement prepared: the history and the messages carry on",
         [](CoordinatorScene& s) {
             ListenRunPreparationCommand refinement = s.preparationCommand(2);
             // Refining keeps the history and the adaptation messages, which is why this step,
             // although it prepares new candidates, must leave the feedback as it is.
             refinement.refine = true;
             fixture::require(s.coordinator->prepareCandidates(refinement).status ==
                                  ListenRunCommandStatus::applied,
                              "the refinement is refused");
         },
         false},
        {"the run cancelled",
         [](CoordinatorScene& s) {
             fixture::require(s.coordinator->cancelRun().status == ListenRunCommandStatus::applied,
                              "the cancel is refused");
         },
         true},
    };
    // One target, so that finishing the first pass adapts the very target whose range is edited
    // afterwards.
    CoordinatorScene scene(1);
    scene.prepare();
    scene.beginAudition();
    ListenRunCoordinatorTestAccess access = scene.access();
    std::vector<ListenRunTargetFeedback> before = scene.snapshot().targetFeedback.items();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.take(scene);
        const std::vector<ListenRunTargetFeedback> kept = scene.snapshot().targetFeedback.items();
        // Dropping the kept feedback makes the next snapshot build it again from the same state.
        // The kept one has to be read before this, or both would be fresh and always equal.
        access.forgetKeptFeedback();
        const std::vector<ListenRunTargetFeedback> fresh = scene.snapshot().targetFeedback.items();
        EXPECT_EQ(kept, fresh);
        // Checks the steps themselves: one meant to move the feedback that no longer did would
        // make the comparison above prove nothing.
        EXPECT_EQ(kept != before, step.movesFeedback) << "the step moves the feedback or not";
        before = fresh;
    }
}

TEST(ListenRunCoordinatorSnapshot, AnotherProjectTabSeesOnlyTheWayBack) {
    CoordinatorScene scene;
    scene.prepare();
    scene.beginAudition();
    scene.host.switchToProject(CoordinatorScene::kOtherProject);
    // Forgets the calls of the setup, so that the list compared below holds just what the snapshot
    // asked. That is one question, the identity of the current project.
    scene.host.calls.clear();
    const ListenRunSnapshot other = scene.snapshot(true);
    EXPECT_TRUE(fixture::isInterruptedSnapshot(other));
    EXPECT_EQ(other.recoveryKind, ListenRunRecoveryKind::restoration);
    EXPECT_EQ(other.availableActions, 0x800400u);
    EXPECT_TRUE(other.outputActive) << "the audition still holds the source project's output";
    // The counts, the match number and the listen window come from the run that the coordinator
    // holds, so they can be shown without touching the project in front.
    EXPECT_EQ(other.preparedCandidateCount, 4);
    EXPECT_EQ(other.currentMatchNumber, 1);
    EXPECT_TRUE(other.listenWindow);
    EXPECT_EQ(scene.host.calls, std::vector<std::string>{"currentProjectIdentity"})
        << "nothing of the other project is read";

    // A winner rollback left pending stays retryable from there.
    CoordinatorScene pending;
    pending.prepare();
    // Left pending in the source project first, as the rollback belongs there; only then is the
    // tab switched.
    pending.leaveWinnerRollbackPending();
    pending.host.switchToProject(CoordinatorScene::kOtherProject);
    const ListenRunSnapshot rollback = pending.snapshot(true);
    EXPECT_TRUE(fixture::isInterruptedSnapshot(rollback));
    EXPECT_EQ(rollback.recoveryKind, ListenRunRecoveryKind::winnerRollbackPending);
    // The plain way back, 0x800400, plus the bit 0x10000000 that a pending winner rollback also
    // adds in the source project, where 0x800680 becomes 0x10800680.
    EXPECT_EQ(rollback.availableActions, 0x10800400u);
}

} // namespace
} // namespace tonvik
