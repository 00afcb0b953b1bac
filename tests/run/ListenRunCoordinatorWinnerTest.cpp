/*
 * Checks how a listen run with a winner ends: by writing the winner to the project as one undoable
 * step, or by keeping Before and leaving the target values alone. A test brings a WinnerScene to
 * some state, copies the run state or project values, issues a command on the coordinator and
 * compares status, message and state with that copy. Faults come through the fake host, at once
 * through its failing set or after the nth call of a named host function. Rejected leaves the run
 * as it was, recovery means something must still be finished, and applied may still carry a
 * message about cleanup left over.
 */
#include "model/VoteHistogramText.h"
#include "run/ListenRunCoordinator.h"

#include "tests/run/WinnerFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::kStageGain;
using fixture::kWinnerGain;
using fixture::WinnerScene;
using Status = ListenRunCommandStatus;

TEST(ListenRunCoordinatorApplyWinner, WritesTheWinnerAsOneUndoStepAndEndsTheRun) {
    struct Case {
        const char* name;
        bool withAuditionLevel;
        // May be null: the run is then applied as the scene set it up, with no choice made in the
        // Baseline Match.
        std::function<void(WinnerScene&)> steps;
        double stageGain; // after the apply
        // Edits the preparation command the scene prepares its run with. It stands last with a
        // null default, so rows that need no change can leave it out.
        WinnerScene::Adjustment preparation = nullptr;
    };
    // The expected gain depends on two things. Without the audition level the stage keeps
    // kStageGain. With it, the stage goes to 0.0 if the run has no Level Target and to kWinnerGain
    // if it has one.
    const std::vector<Case> cases = {
        {"the tournament's winner as it is", false, nullptr, kStageGain},
        {"the winner selected in the Baseline Match", false,
         [](WinnerScene& s) { s.selectInBaselineMatch(true); }, kStageGain},
        {"at the audition level: without a Level Target the stage takes no gain", true, nullptr,
         0.0},
        {"at the exact audition level of a Level Target", true, nullptr, kWinnerGain,
         fixture::withLevelTarget},
        {"at a level still being dragged: it is set as final first", true,
         [](WinnerScene& s) { s.dragAuditionLevel(); }, kWinnerGain, fixture::withLevelTarget},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WinnerScene scene(c.preparation);
        if (c.steps) {
            c.steps(scene);
        }
        scene.beginAudition();
        ASSERT_TRUE(scene.host.audition.routingHandoffActive);
        // Both lists are taken before the command: the values an undo has to bring back and the
        // values the winner has to write. A successful apply drops the prepared candidates, so the
        // winner's values are read while the run still has them.
        const std::vector<double> before = scene.projectValues();
        const std::vector<double> expected = scene.winnerProjectValues();
        // Asked before the apply, which sets a dragged level as final; afterwards the answer could
        // no longer single out the dragged row.
        const bool dragged = !scene.coordinator->auditionLevelFinal();
        const std::int32_t saves = scene.host.activeProject().histogramSaves;

        const ListenRunCommandResult result =
            scene.coordinator->applyWinner(false, c.withAuditionLevel);
        EXPECT_EQ(result.status, Status::applied);
        EXPECT_EQ(result.message, "Winner applied and Listen run ended.");
        EXPECT_EQ(scene.projectValues(), expected);
        EXPECT_EQ(scene.stageGain(), c.stageGain);
        EXPECT_EQ(scene.host.undoBlocks.back(), "Tonvik: Apply winner");
        EXPECT_EQ(scene.host.openUndoBlocks(), 0);
        EXPECT_EQ(result.snapshot.phase, ListenRunPhase::idle);
        EXPECT_FALSE(scene.run().hasPreparedCandidates());
        EXPECT_FALSE(scene.host.audition.routingHandoffActive) << "the output is handed back";
        EXPECT_TRUE(scene.host.media.retainedRenders.empty()) << "the render media is cleared";
        // The votes were stored as they were cast; the apply stores them once more at most,
        // and the project keeps them with the winner marked.
        EXPECT_LE(scene.host.activeProject().histogramSaves, saves + 1);
        // Reads back the text the project stores, not the run, which is over by now. One marked
        // site in any histogram is enough.
        bool winnerMarked = false;
        for (const auto& [id, sites] :
             deserializeVoteHistograms(scene.host.activeProject().storedHistogramsText)) {
            for (const TargetRowOutcomeSite& site : sites) {
                winnerMarked = winnerMarked || site.winner.has_value();
            }
        }
        EXPECT_TRUE(winnerMarked);
        // Only the dragged row has to have sent a level change, and the last one sent must carry
        // the remeasure flag.
        if (dragged) {
            ASSERT_FALSE(scene.host.audition.levelChanges.empty());
            EXPECT_TRUE(scene.host.audition.levelChanges.back().remeasure);
        }

        // A single undo has to bring back the target values and the stage gain together. In the
        // Level Target rows the gain goes from kWinnerGain back to kStageGain, which shows that
        // both were written in the same undo step.
        ASSERT_TRUE(scene.host.undoLastWinnerApply());
        EXPECT_EQ(scene.projectValues(), before);
        EXPECT_EQ(scene.stageGain(), kStageGain);
    }
}

TEST(ListenRunCoordinatorApplyWinner, ARefusalLeavesTheRunAndTheProjectAsTheyWere) {
    struct Case {
        const char* name;
        std::function<void(WinnerScene&)> steps;
        bool withAuditionLevel;
        Status status;
        std::string message;
        WinnerScene::Adjustment preparation = nullptr;
    };
    // Changes only the first binding, the one that belongs to controls[0], which the automation
    // row below then gives a write capability.
    const auto replaceAutomation = [](ListenRunPreparationCommand& command) {
        command.bindings.at(0).automationPolicy = AutomationTargetPolicy::replaceAutomation;
    };
    const std::vector<Case> cases = {
        {"Before is selected", [](WinnerScene& s) { s.selectInBaselineMatch(false); }, false,
         Status::rejected, "Apply Winner is unavailable."},
        {"the Baseline Match is still open", [](WinnerScene& s) { s.startBaselineMatch(); }, false,
         Status::rejected, "Apply Winner is unavailable."},
        {"automation would be replaced unconfirmed",
         [](WinnerScene& s) {
             s.selectInBaselineMatch(true);
             // Set after the scene has prepared its run, so the automation turns up between
             // preparation and apply. With false as the first argument of applyWinner the
             // replacement is unconfirmed and has to be refused.
             s.controls[0]->automationWriteCapability = 1;
         },
         false, Status::rejected, "Replace Target Automation requires confirmation.",
         replaceAutomation},
        {"two Norm Gain stages at the audition level",
         [](WinnerScene& s) {
             s.selectInBaselineMatch(true);
             s.host.activeProject().normGainStages.push_back(
                 s.host.activeProject().normGainStages.at(0));
             // The copy gets an fxGuid of its own, so the project holds two distinct stages and
             // not one listed twice.
             s.host.activeProject().normGainStages.back().identity.fxGuid = "{second-stage}";
         },
         true, Status::rejected, "Keep only one Norm Gain stage in the project."},
        {"a Level Target without the winner's measured gain",
         [](WinnerScene& s) {
             s.selectInBaselineMatch(true);
             // Only the measured flag is cleared. The entry for the winner's handle stays, so the
             // refusal has to come from the flag and not from a failed lookup.
             s.host.media.handleGains.at(s.winnerHandle()).measured = false;
         },
         true, Status::rejected,
         "Apply Winner refused: exact retained Candidate Applied Gain is unavailable.",
         fixture::withLevelTarget},
        {"the winner's gain outside the stage's range",
         [](WinnerScene& s) {
             s.selectInBaselineMatch(true);
             // Lowers the top of the stage's range to -4 dB, which puts the winner's gain outside
             // it without touching the run.
             s.host.activeProject().normGainStages.at(0).state.maximumGainDb = -4.0;
         },
         true, Status::rejected,
         "Apply Winner refused: Norm Gain Stage state or winner gain is outside its valid "
         "range."},
        {"a winner rollback is pending",
         [](WinnerScene& s) {
             s.selectInBaselineMatch(true);
             s.leaveWinnerRollbackPending();
         },
         false, Status::recovery,
         "Restore the interrupted winner transaction before applying again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WinnerScene scene(c.preparation);
        c.steps(scene);
        // Taken after the steps, so it holds the state the refusal has to leave alone, including
        // whatever the steps changed.
        const WinnerScene::RunState before = scene.runState();
        const std::size_t undoBlocks = scene.host.undoBlocks.size();
        const std::int32_t saves = scene.host.activeProject().histogramSaves;

        const ListenRunCommandResult result =
            scene.coordinator->applyWinner(false, c.withAuditionLevel);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(scene.runState(), before);
        EXPECT_TRUE(scene.run().hasPreparedCandidates());
        EXPECT_EQ(scene.host.openUndoBlocks(), 0);
        // The row with two stages is told apart by its message. A refusal must not tidy up the
        // duplicate, so that row still has two stages afterwards and the others have one.
        EXPECT_EQ(scene.host.activeProject().normGainStages.size(),
                  c.message == "Keep only one Norm Gain stage in the project." ? 2u : 1u);
        EXPECT_EQ(scene.host.activeProject().histogramSaves, saves);
        // A rejected apply may have opened an undo block before it found the reason to refuse, but
        // then it has to have closed it: none is open and at most one was added. The recovery row
        // is not held to this bound.
        if (c.status == Status::rejected) {
            EXPECT_LE(scene.host.undoBlocks.size(), undoBlocks + 1)
                << "at most an undo block closed as not applied";
        }
    }
}

TEST(ListenRunCoordinatorApplyWinner, AFailedWriteRollsBackAndKeepsTheRunForAnotherTry) {
    WinnerScene scene;
    scene.selectInBaselineMatch(true);
    const WinnerScene::RunState before = scene.runState();
    // The fault is armed once the second value has been written, so the next write fails and the
    // rollback has real writes to take back. Failing the first write would leave it nothing to
    // restore.
    scene.host.afterNamedCall("applyWinnerValue", 2,
                              [&] { scene.host.failing.insert("applyWinnerValue"); });
    ListenRunCommandResult result = scene.coordinator->applyWinner(false, true);
    EXPECT_EQ(result.status, Status::rejected);
    EXPECT_EQ(result.message, "Apply Winner failed; target values and prior Norm Gain were "
                              "restored and run state was retained.");
    EXPECT_EQ(scene.runState(), before);
    // With the values restored no rollback record may remain, as a pending one makes the next
    // apply answer recovery instead of trying again.
    EXPECT_TRUE(scene.host.winner.rollbacks.empty());

    // The restore of the written values fails too: the rollback stays pending and is retried.
    WinnerScene stuck;
    stuck.selectInBaselineMatch(true);
    const WinnerScene::RunState stuckBefore = stuck.runState();
    // From the third write on, both writing and restoring fail, so the two values already written
    // stay in the project.
    stuck.host.afterNamedCall("applyWinnerValue", 2, [&] {
        stuck.host.failing.insert("applyWinnerValue");
        stuck.host.failing.insert("restoreWinnerValue");
    });
    result = stuck.coordinator->applyWinner(false, false);
    EXPECT_EQ(result.status, Status::recovery);
    EXPECT_EQ(result.message, "Apply Winner failed and project rollback is incomplete.");
    EXPECT_EQ(stuck.snapshot().recoveryKind, ListenRunRecoveryKind::winnerRollbackPending);
    // Only the selection is compared, not the whole run state: the project still holds some of the
    // winner's values at this point.
    EXPECT_EQ(stuck.run().baselineMatchPendingSelection(), stuckBefore.selection);
    // A host that works again does not lift the refusal by itself. Another apply is still turned
    // away, and it is cancelRun that carries out the pending restore and empties the list.
    stuck.host.failing.clear();
    EXPECT_EQ(stuck.coordinator->applyWinner(false, false).message,
              "Restore the interrupted winner transaction before applying again.");
    EXPECT_EQ(stuck.coordinator->cancelRun().status, Status::applied);
    EXPECT_EQ(stuck.projectValues(), stuckBefore.values);
    EXPECT_TRUE(stuck.host.winner.rollbacks.empty());
}

TEST(ListenRunCoordinatorApplyWinner, EachCleanupAfterTheApplyKeepsTheWinnerAndSaysWhatIsLeft) {
    struct Case {
        const char* name;
        // Runs just before the command, after the expected values were read. It arms a fault or a
        // project switch and does not touch the winner itself.
        std::function<void(WinnerScene&)> fault;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"the project changes right after the apply",
         [](WinnerScene& s) {
             // Once endWinnerApplyUndo has returned, the winner is in the project with its undo
             // point and only cleanup remains. A switch here must therefore not turn the result
             // into a failure.
             s.host.afterNamedCall("endWinnerApplyUndo", 1, [&s] { s.host.switchToProject(3); });
         },
         "Winner applied; return to its source project to finish cleanup."},
        {"the output stays handed over",
         [](WinnerScene& s) {
             s.host.afterNamedCall("endWinnerApplyUndo", 1,
                                   [&s] { s.host.failing.insert("stopAuditionPlayback"); });
         },
         "Winner values were applied, but audition output restoration remains active."},
        {"the render media stays",
         [](WinnerScene& s) { s.host.failing.insert("clearAuditionRenderMedia"); },
         "Winner values were applied, but render-media cleanup remains active."},
        {"the project changes while the media is cleared",
         [](WinnerScene& s) {
             // The same switch as in the first row, but after the media call instead of after the
             // undo block. The later moment alone changes the message.
             s.host.afterNamedCall("clearAuditionRenderMedia", 1,
                                   [&s] { s.host.switchToProject(3); });
         },
         "Winner applied; source-project cleanup was interrupted."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WinnerScene scene;
        // Two of the rows switch to project 3, so it has to exist before their callbacks fire.
        scene.host.addTwinProject(3, "Other");
        scene.beginAudition();
        const std::vector<double> expected = scene.winnerProjectValues();
        c.fault(scene);
        const ListenRunCommandResult result = scene.coordinator->applyWinner(false, false);
        // The winner stands with its undo point: applied, with what is left to do.
        EXPECT_EQ(result.status, Status::applied);
        EXPECT_EQ(result.message, c.message);
        // The status alone does not show that work is left; the recovery safety does. No winner
        // rollback may be pending, since carrying it out would take the applied winner away again.
        EXPECT_EQ(scene.snapshot().recoverySafety, ListenRunSafety::restorationRequired);
        EXPECT_FALSE(scene.access().winnerApply().pendingRollback());
        scene.host.failing.clear();
        // activeProject answers for the project at hand, so the source project has to be current
        // again before its undo points are counted.
        scene.host.switchToProject(WinnerScene::kSourceProject);
        EXPECT_EQ(scene.projectValues(), expected) << "the winner stays applied";
        EXPECT_EQ(scene.host.activeProject().winnerUndo.size(), 1u);
    }
}

TEST(ListenRunCoordinatorKeepBefore, EndsTheRunOnlyWithBeforeSelectedAndKeepsItsVotes) {
    WinnerScene refused;
    const WinnerScene::RunState unchanged = refused.runState();
    ListenRunCommandResult result = refused.coordinator->keepBeforeAndEndRun();
    EXPECT_EQ(result.status, Status::rejected);
    EXPECT_EQ(result.message, "Keep Before is unavailable.");
    refused.selectInBaselineMatch(true);
    const WinnerScene::RunState candidateSelected = refused.runState();
    EXPECT_EQ(refused.coordinator->keepBeforeAndEndRun().message, "Keep Before is unavailable.");
    EXPECT_EQ(refused.runState(), candidateSelected);
    // Guards the comparison above: if runState did not see the selection, two equal states would
    // prove nothing about it.
    EXPECT_NE(candidateSelected, unchanged);

    WinnerScene scene;
    scene.selectInBaselineMatch(false);
    const std::vector<double> before = scene.projectValues();
    // The votes as the same run holds them once Before is confirmed.
    WinnerScene confirmed;
    // A second scene is used because confirming Before in the scene under test would change the
    // state its command starts from. This works as long as two scenes set up alike hold equal
    // votes.
    confirmed.selectInBaselineMatch(false);
    confirmed.access().confirmBeforeSelection();
    const VoteHistogramMap votes = confirmed.access().runVoteHistograms();
    result = scene.coordinator->keepBeforeAndEndRun();
    EXPECT_EQ(result.status, Status::applied);
    EXPECT_EQ(result.message, "Listen run cancelled.");
    EXPECT_FALSE(scene.run().hasPreparedCandidates());
    EXPECT_EQ(scene.projectValues(), before);
    EXPECT_EQ(scene.stageGain(), kStageGain);
    // An apply leaves one winner undo point; keeping Before leaves none, as there is nothing to
    // undo.
    EXPECT_TRUE(scene.host.activeProject().winnerUndo.empty());
    EXPECT_EQ(deserializeVoteHistograms(scene.host.activeProject().storedHistogramsText), votes);

    // A cancel that cannot finish keeps the run with Before still selected.
    WinnerScene stuck;
    stuck.selectInBaselineMatch(false);
    const WinnerScene::RunState pending = stuck.runState();
    const std::int32_t saves = stuck.host.activeProject().histogramSaves;
    stuck.host.failing.insert("clearAuditionRenderMedia");
    result = stuck.coordinator->keepBeforeAndEndRun();
    EXPECT_EQ(result.status, Status::recovery);
    EXPECT_EQ(result.message, "Cancel Run could not clear render media; run retained.");
    // The command must leave no half-made confirmation behind. Run state and save count both stay
    // put, so the votes are not stored until a cancel goes through.
    EXPECT_EQ(stuck.runState(), pending);
    EXPECT_EQ(stuck.host.activeProject().histogramSaves, saves);
}

TEST(ListenRunCoordinatorApplyWinner, TheAuditionLevelAvailabilityIsTheSelectedWinners) {
    WinnerScene scene;
    WinnerAuditionLevelAvailability availability =
        scene.coordinator->winnerAuditionLevelAvailability();
    // An empty reason means that nothing stands against using the audition level. No Baseline
    // Match choice is needed for this answer.
    EXPECT_EQ(availability.reason, "");
    ASSERT_TRUE(availability.stage);
    EXPECT_EQ(availability.stageState->gainDb, kStageGain);

    WinnerScene level(fixture::withLevelTarget);
    level.host.media.handleGains.at(level.winnerHandle()).measured = false;
    EXPECT_EQ(level.coordinator->winnerAuditionLevelAvailability().reason,
              "The winner's audition level is unverified.");
    // The winner's gain is still unmeasured here; the drag alone takes the reason away.
    level.dragAuditionLevel();
    EXPECT_EQ(level.coordinator->winnerAuditionLevelAvailability().reason, "")
        << "a level still being dragged asks for no exact gain yet";
}

} // namespace
} // namespace tonvik
