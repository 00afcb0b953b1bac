/*
 * Runs the winner apply against a fake host and checks that the project ends with the whole winner
 * or, if need be after a retried rollback, with the user's own state. A scene owns one
 * transaction, which has the live output restored through a callback, sets or adds a Norm Gain
 * stage when an audition level is given, and writes four values in one undo block. Tests disturb
 * it by making named host calls fail or by changing the project between calls, then read the
 * fake's values, stages, undo labels and rollback records. An unfinished rollback stays in the
 * transaction, so the retry must go through the same object.
 */
#include "run/WinnerApplyTransaction.h"

#include "tests/run/RunFixtures.h"
#include "tests/support/ContextSweep.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::kNaN;
using fixture::kOtherProject;
using fixture::kSourceProject;
using fixture::kUserValues;
using fixture::masterNormGainStage;
using fixture::RunScene;
using Status = WinnerApplyStatus;

// Tests compare these two labels with the host's whole list of undo blocks, so a check on the
// label also proves that exactly one block was recorded. An opened block that does not end in a
// complete apply carries the second label, even when everything was put back.
constexpr const char* kApplied = "Tonvik: Apply winner";
constexpr const char* kInterrupted = "Tonvik: Interrupted winner apply";
// Answers an apply that comes while an earlier rollback is still pending; such a call must not
// write a value or open an undo block.
constexpr const char* kRollbackPending =
    "Restore the interrupted winner transaction before applying again.";
// Goes with recoveryRequired and a pending rollback, whereas the next message goes with refused,
// because there the project is already back in its earlier state.
constexpr const char* kRollbackIncomplete =
    "Apply Winner failed and project rollback is incomplete.";
constexpr const char* kValuesRestored = "Apply Winner failed; target values and prior Norm Gain "
                                        "were restored and run state was retained.";
constexpr const char* kExactGainUnavailable =
    "Apply Winner refused: exact retained Candidate Applied Gain is unavailable.";
// Shared by three cases: a winner gain too high for the stage present, one too high for a stage
// just added, and a present stage whose own gain is out of range although the winner's is fine.
constexpr const char* kGainOutsideRange =
    "Apply Winner refused: Norm Gain Stage state or winner gain is outside its valid range.";

} // namespace

// The printers sit in tonvik itself, outside the unnamed namespace, because GoogleTest finds
// PrintTo by argument-dependent lookup, which does not look into an unnamed namespace nested in
// the type's own.
void PrintTo(const WinnerApplyResult& result, std::ostream* out) {
    *out << "{status " << static_cast<int>(result.status) << ", \"" << result.message << "\"}";
}

// The two flags are independent: false with true means the write failed and all was put back,
// false with false that a rollback is still outstanding.
void PrintTo(const WinnerValueApplyResult& result, std::ostream* out) {
    *out << "{applied " << result.applied << ", rollbackComplete " << result.rollbackComplete
         << "}";
}

namespace {

// No number here occurs in kUserValues (0.2 to 0.5), so a list with even one value left over from
// the other state equals neither and a mix cannot pass unnoticed.
const std::vector<double> kWinnerValues = {0.6, 0.7, 0.8, 0.9};
// Differs from the -1.5 the tests give the user's stage and from the -7.0 of the other project's
// stage, so a gain read back tells which state it belongs to.
constexpr double kWinnerGain = 4.5;

// The host belongs to the base class and is therefore built before the transaction that is bound
// to it. The scene starts without a Norm Gain stage in the source project; tests that need one
// call addStage.
struct WinnerScene : RunScene {
    WinnerApplyTransaction transaction{host};
    // The answer the callback gives to the transaction; false plays a live output that could not
    // be handed back.
    bool outputRestored = true;
    int outputRestores = 0;

    WinnerScene() {
        // Render 1 is the one exactLevel names. It must be retained and have a measured gain for
        // the level to count as exact; cases that want a refusal overwrite its entry in
        // handleGains.
        host.media.retainedRenders = {1};
        host.media.handleGains[1] = {kWinnerGain, true};
    }

    // Without a level only the values are applied and the stage is left alone. The callback counts
    // its calls, so a test can require that the output is restored once and not again.
    WinnerApplyResult apply(const std::optional<WinnerAuditionLevel>& level = std::nullopt) {
        return transaction.applyWinner(values(kWinnerValues), window, level, [this] {
            ++outputRestores;
            return outputRestored;
        });
    }
    // The winner at its exact, measured audition level.
    static WinnerAuditionLevel exactLevel() { return {1, std::nullopt, true}; }

    // Gives the whole list, which may be empty, where stage() would throw on a missing first
    // element. It reads the source project by its id, whichever tab is active.
    std::vector<fake::FakeNormGainStage>& sourceStages() {
        return host.project(kSourceProject).normGainStages;
    }
    // Looks in both projects, because after a switch in the middle of an apply a block could be
    // left open in either of them.
    bool undoClosed() {
        return !host.project(kSourceProject).openWinnerUndo &&
               !host.project(kOtherProject).openWinnerUndo;
    }
};

TEST(WinnerApplyTransaction, WritesEveryValueInOneUndoStepThatTheHostCanUndo) {
    WinnerScene scene;
    // The stage is there on purpose: the call counts below then show that an apply without a level
    // does not even look for it.
    scene.addStage(-1.5);
    const WinnerApplyResult result = scene.apply();
    EXPECT_EQ(result, (WinnerApplyResult{Status::winnerApplied, ""}));
    EXPECT_EQ(scene.sourceValues(), kWinnerValues);
    EXPECT_EQ(scene.outputRestores, 1);
    EXPECT_EQ(scene.host.undoBlocks, std::vector<std::string>{kApplied});
    EXPECT_TRUE(scene.undoClosed());
    EXPECT_FALSE(scene.transaction.pendingRollback());
    EXPECT_TRUE(scene.host.winner.rollbacks.empty());
    for (const char* call : {"discoverNormGainStage", "readNormGainStageState",
                             "setNormGainStageGainDb", "appendNormGainStageToMaster"}) {
        EXPECT_EQ(scene.host.callCount(call), 0u) << call << ": no audition level, no stage";
    }
    // Host operations must be closed as often as they are opened; a depth above zero would mean
    // that the apply returned with one still open.
    EXPECT_EQ(scene.host.operationDepth, 0);

    // A single undo has to bring back all four values, which holds only if they were written
    // inside the same block.
    ASSERT_TRUE(scene.host.undoLastWinnerApply());
    EXPECT_EQ(scene.sourceValues(), kUserValues);
}

TEST(WinnerApplyTransaction, TheHostsUndoGivesBackEveryValueAndTheStage) {
    for (const bool withStage : {false, true}) {
        SCOPED_TRACE(withStage ? "a stage set to the winner's gain" : "a stage added");
        WinnerScene scene;
        if (withStage) {
            scene.addStage(-1.5);
        }
        ASSERT_EQ(scene.apply(WinnerScene::exactLevel()).status, Status::winnerApplied);
        ASSERT_EQ(scene.sourceStages().size(), 1u);
        EXPECT_EQ(scene.stage().state.gainDb, kWinnerGain);
        // The mark is set only on a stage the apply appended itself; a stage the user already had
        // keeps its gain history but must not be taken for an inserted one.
        EXPECT_EQ(scene.stage().insertedByAdapter, !withStage);
        EXPECT_EQ(scene.sourceValues(), kWinnerValues);
        EXPECT_TRUE(scene.otherProjectUntouched());

        ASSERT_TRUE(scene.host.undoLastWinnerApply());
        EXPECT_EQ(scene.sourceValues(), kUserValues);
        // Undo has to remove an added stage altogether, while a stage that was there before stays
        // and gets its -1.5 back.
        EXPECT_EQ(scene.sourceStages().size(), withStage ? 1u : 0u);
        if (withStage) {
            EXPECT_EQ(scene.stage().state.gainDb, -1.5);
        }
    }
}

// The third of four writes fails and the second target cannot be put back: the others are
// restored, the last written first, and the second alone stays pending.
TEST(WinnerApplyTransaction, AFailedRollbackStaysPendingAndBlocksTheNextApply) {
    WinnerScene scene;
    // The hook runs after the second successful write, so values 0.6 and 0.7 are in, the third
    // write fails, and target 1 can no longer be set back to 0.3.
    scene.host.afterNamedCall("applyWinnerValue", 2, [&] {
        scene.host.failing.insert("applyWinnerValue");
        scene.controls[1]->writable = false;
    });
    const WinnerApplyResult result = scene.apply();
    EXPECT_EQ(result, (WinnerApplyResult{Status::recoveryRequired, kRollbackIncomplete}));
    // Only target 1 keeps its winner value, 0.7. The restore carries on past the target that
    // refuses, so target 0 still returns to 0.2.
    EXPECT_EQ(scene.sourceValues(), (std::vector<double>{0.2, 0.7, 0.4, 0.5}));
    // Guards the index below, which would wrap around with fewer than two writes.
    ASSERT_GE(scene.host.writes.size(), 2u);
    EXPECT_EQ(scene.host.writes[scene.host.writes.size() - 2].stableId, scene.id(2))
        << "the value written last is restored first";
    // Targets 2 and 0 are the last two entries: the refused restore of target 1 leaves no write
    // between them.
    EXPECT_EQ(scene.host.writes.back().stableId, scene.id(0));
    ASSERT_TRUE(scene.transaction.pendingRollback());
    const WinnerApplyTransaction::Rollback& pending = *scene.transaction.pendingRollback();
    ASSERT_EQ(pending.values.size(), 1u);
    EXPECT_EQ(stableTargetId(pending.values[0].target), scene.id(1));
    EXPECT_TRUE(pending.values[0].applied);
    // The record keeps the user's 0.3, not the 0.7 now in the project, so that a later retry knows
    // where to return.
    EXPECT_EQ(pending.values[0].priorValue, 0.3);
    EXPECT_EQ(scene.host.winner.rollbacks.size(), 1u) << "the never-written fourth is discarded";
    EXPECT_TRUE(scene.host.winner.rollbacks.contains(scene.id(1)));
    EXPECT_EQ(scene.host.undoBlocks, std::vector<std::string>{kInterrupted});
    EXPECT_TRUE(scene.undoClosed());

    // With the injected failure gone, the refusals that follow can only come from the pending
    // rollback.
    scene.host.failing.clear();
    const std::size_t writes = scene.host.writes.size();
    EXPECT_EQ(scene.apply(), (WinnerApplyResult{Status::recoveryRequired, kRollbackPending}));
    EXPECT_EQ(scene.transaction.applyPreviewValues(scene.values(kWinnerValues), scene.window),
              (WinnerValueApplyResult{false, false}));
    // Neither call wrote anything, and the undo count of one below is still that of the first
    // apply: the pending check comes before any change to the host.
    EXPECT_EQ(scene.host.writes.size(), writes);
    EXPECT_EQ(scene.host.callCount("beginWinnerApplyUndo"), 1u);

    // The target can be written again, but the other project is active, so the retry must return
    // false and keep its record until the source project is back.
    scene.controls[1]->writable = true;
    scene.host.switchToProject(kOtherProject);
    EXPECT_FALSE(scene.transaction.retryRollback()) << "only in the source project";
    EXPECT_TRUE(scene.otherProjectUntouched());
    scene.host.switchToProject(kSourceProject);
    EXPECT_TRUE(scene.transaction.retryRollback());
    EXPECT_FALSE(scene.transaction.pendingRollback());
    EXPECT_EQ(scene.sourceValues(), kUserValues);
    EXPECT_TRUE(scene.host.winner.rollbacks.empty());
    // A finished retry lifts the block, and the same transaction can apply once more.
    EXPECT_EQ(scene.apply().status, Status::winnerApplied);
}

// A retry that meets a project switch among its value restores must not go on to put the stage
// back: the stage of the same identity in the other tab is not the one the apply changed.
TEST(WinnerApplyTransaction, ARetryInterruptedBySwitchLeavesTheOtherProjectsStageAlone) {
    WinnerScene scene;
    scene.addStage(-1.5);
    // After two good writes the third fails, and so does each attempt to restore a value or the
    // stage's gain. The rollback therefore keeps everything the apply had touched.
    scene.host.afterNamedCall("applyWinnerValue", 2, [&] {
        scene.host.failing.insert("applyWinnerValue");
        scene.host.failing.insert("restoreWinnerValue");
        scene.host.failing.insert("restoreNormGainStageGainAfterTemporaryPreview");
    });
    ASSERT_EQ(scene.apply(WinnerScene::exactLevel()).status, Status::recoveryRequired);
    ASSERT_TRUE(scene.transaction.pendingRollback());
    // Three records, not four: two written values and the one whose write failed. The fourth was
    // not reached, so there is nothing to take back.
    ASSERT_EQ(scene.transaction.pendingRollback()->values.size(), 3u);
    ASSERT_TRUE(scene.transaction.pendingRollback()->normGain);

    scene.host.failing.clear();
    // Calls are counted from the start of the scene, including the restores that failed during the
    // apply. Adding one to that count makes the switch follow the first restore of the retry.
    scene.host.afterNamedCall("restoreWinnerValue", scene.host.callCount("restoreWinnerValue") + 1,
                              [&] { scene.host.switchToProject(kOtherProject); });
    EXPECT_FALSE(scene.transaction.retryRollback());
    EXPECT_TRUE(scene.otherProjectUntouched());
    EXPECT_EQ(scene.host.callCount("restoreNormGainStageGainAfterTemporaryPreview"), 1u)
        << "only the attempt of the failed apply";

    scene.host.switchToProject(kSourceProject);
    // The interrupted retry kept what it had not finished, so a second one in the right project
    // completes the values and the stage together.
    EXPECT_TRUE(scene.transaction.retryRollback());
    EXPECT_EQ(scene.sourceValues(), kUserValues);
    EXPECT_EQ(scene.stage().state.gainDb, -1.5);
}

TEST(WinnerApplyTransaction, AFailedWriteRemovesTheStageItAdded) {
    WinnerScene scene;
    // Three writes succeed and the fourth fails, when the stage has already been added; both the
    // three values and the stage have to go back.
    scene.host.afterNamedCall("applyWinnerValue", 3,
                              [&] { scene.host.failing.insert("applyWinnerValue"); });
    EXPECT_EQ(scene.apply(WinnerScene::exactLevel()),
              (WinnerApplyResult{Status::refused, kValuesRestored}));
    EXPECT_TRUE(scene.sourceStages().empty());
    EXPECT_EQ(scene.host.callCount("removeInsertedNormGainStage"), 1u);
    EXPECT_EQ(scene.sourceValues(), kUserValues);
    EXPECT_FALSE(scene.transaction.pendingRollback());
    // The status is refused because nothing is left to recover, yet the block was opened before
    // the failure and so is still recorded as interrupted.
    EXPECT_EQ(scene.host.undoBlocks, std::vector<std::string>{kInterrupted});
}

// Refusals at the audition level: no value, no stage and no gain is left changed.
TEST(WinnerApplyTransaction, AuditionLevelRefusals) {
    struct Case {
        const char* name;
        std::function<void(WinnerScene&)> arrange;
        WinnerAuditionLevel level;
        const char* message;
        // Whether the refusal comes after the undo block was opened. If so, one interrupted block
        // is expected; otherwise the list of blocks must stay empty.
        bool undoOpened;
    };
    const auto oneStage = [](WinnerScene& s) { s.addStage(-1.5); };
    // Returns an arranger that replaces the gain of render 1; cases that also need a stage call
    // the result at once on their scene.
    const auto withGain = [](double gainDb, bool measured) {
        return [gainDb, measured](WinnerScene& s) {
            s.host.media.handleGains[1] = {gainDb, measured};
        };
    };
    const WinnerAuditionLevel exact = WinnerScene::exactLevel();
    const std::vector<Case> cases = {
        {"two stages",
         [](WinnerScene& s) {
             s.addStage();
             s.addStage().identity.fxGuid = "{SECOND}";
         },
         exact, "Keep only one Norm Gain stage in the project.", false},
        {"a nested stage", [](WinnerScene& s) { s.host.activeProject().nestedNormGainStages = 1; },
         exact, "Place Norm Gain directly in a track or master FX chain.", false},
        {"a legacy stage", [](WinnerScene& s) { s.addStage().state.legacy = true; }, exact,
         "Replace legacy Norm Gain with Tonvik Norm Gain (Fixed).", false},
        {"discovery unavailable",
         [](WinnerScene& s) { s.host.failing.insert("discoverNormGainStage"); }, exact,
         "Norm Gain discovery is incomplete.", false},
        {"a stage that cannot be read",
         [](WinnerScene& s) {
             s.addStage();
             s.host.failing.insert("readNormGainStageState");
         },
         exact, "Norm Gain could not be read.", false},
        {"the prepared stage changed",
         oneStage,
         {1,
          [] {
              // The identity differs from the stage present in its GUID alone, which must be
              // enough to refuse the apply.
              NormGainStageIdentity other = masterNormGainStage();
              other.fxGuid = "{PREPARED}";
              return other;
          }(),
          true},
         "The prepared Norm Gain stage has changed.",
         false},
        {"a winner gain outside the stage's range",
         [&](WinnerScene& s) {
             oneStage(s);
             withGain(30.0, true)(s);
         },
         exact, kGainOutsideRange, true},
        {"a winner gain outside the added stage's range", withGain(50.0, true), exact,
         kGainOutsideRange, true},
        {"a stage gain outside its own range", [](WinnerScene& s) { s.addStage(-40.0); }, exact,
         kGainOutsideRange, true},
        {"a winner gain that is not finite", withGain(kNaN, true), exact, kExactGainUnavailable,
         false},
        {"an unmeasured winner gain", withGain(-3.0, false), exact, kExactGainUnavailable, false},
        {"no render for the winner",
         oneStage,
         {std::nullopt, std::nullopt, true},
         kExactGainUnavailable,
         false},
        {"a stage that cannot be added",
         [](WinnerScene& s) { s.host.failing.insert("appendNormGainStageToMaster"); }, exact,
         "Norm Gain could not be added to the master chain.", true},
        {"a gain write that fails",
         [&](WinnerScene& s) {
             // The gain write fails but its restore works, so this stays a plain refusal; the next
             // test makes the restore fail too and expects a pending rollback.
             oneStage(s);
             s.host.failing.insert("setNormGainStageGainDb");
         },
         exact, "Apply Winner refused: Norm Gain write failed.", true},
        {"no undo step", [](WinnerScene& s) { s.host.failing.insert("beginWinnerApplyUndo"); },
         exact, "Winner apply could not start an undo transaction.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WinnerScene scene;
        c.arrange(scene);
        // Copied after arranging, so that the comparison below also catches a stage that was
        // appended and then not removed, as could happen with the gain of 50.
        const std::vector<fake::FakeNormGainStage> stagesBefore = scene.sourceStages();
        EXPECT_EQ(scene.apply(c.level), (WinnerApplyResult{Status::refused, c.message}));
        // These refusals come before the first value write, so the values are not merely restored:
        // they were not written at all.
        EXPECT_TRUE(scene.host.writes.empty());
        EXPECT_EQ(scene.sourceValues(), kUserValues);
        ASSERT_EQ(scene.sourceStages().size(), stagesBefore.size());
        for (std::size_t k = 0; k < stagesBefore.size(); ++k) {
            EXPECT_EQ(scene.sourceStages()[k].state.gainDb, stagesBefore[k].state.gainDb);
        }
        EXPECT_FALSE(scene.transaction.pendingRollback());
        EXPECT_TRUE(scene.undoClosed());
        EXPECT_EQ(scene.host.undoBlocks, c.undoOpened ? std::vector<std::string>{kInterrupted}
                                                      : std::vector<std::string>{});
        EXPECT_EQ(scene.host.operationDepth, 0);
    }
}

// Asks for recoveryRequired in each case and then for a retry that puts everything right once the
// host works again.
TEST(WinnerApplyTransaction, RecoveriesKeepTheRollbackPending) {
    struct Case {
        const char* name;
        std::function<void(WinnerScene&)> arrange;
        const char* message;
        // False only for the live output case, which needs the user to act but has changed nothing
        // that a rollback could take back.
        bool pending;
    };
    const std::vector<Case> cases = {
        {"live output still handed over", [](WinnerScene& s) { s.outputRestored = false; },
         "Restore live output before applying the winner.", false},
        {"a failed gain write whose restore fails",
         [](WinnerScene& s) {
             s.addStage(-1.5);
             s.host.failing.insert("setNormGainStageGainDb");
             s.host.failing.insert("restoreNormGainStageGainAfterTemporaryPreview");
         },
         "Apply Winner refused and prior Norm Gain restoration is incomplete.", true},
        {"an added stage that cannot be removed",
         [](WinnerScene& s) {
             // A gain of 50 is refused only once the stage has been added, and the removal then
             // fails, which leaves an extra stage for the retry to take out.
             s.host.media.handleGains[1].gainDb = 50.0;
             s.host.failing.insert("removeInsertedNormGainStage");
         },
         "Winner apply failed; Norm Gain restoration is incomplete.", true},
        {"a failed write whose stage cannot be put back",
         [](WinnerScene& s) {
             s.addStage(-1.5);
             // The hook outlives the arranger but not the scene it refers to, which lives until
             // the end of the loop's turn.
             s.host.afterNamedCall("applyWinnerValue", 2,
                                   [&s] { s.host.failing.insert("applyWinnerValue"); });
             s.host.failing.insert("restoreNormGainStageGainAfterTemporaryPreview");
         },
         kRollbackIncomplete, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WinnerScene scene;
        c.arrange(scene);
        EXPECT_EQ(scene.apply(WinnerScene::exactLevel()),
                  (WinnerApplyResult{Status::recoveryRequired, c.message}));
        EXPECT_EQ(scene.transaction.pendingRollback().has_value(), c.pending);
        EXPECT_EQ(scene.sourceValues(), kUserValues) << "no value is left written";
        EXPECT_TRUE(scene.undoClosed());

        scene.host.failing.clear();
        // Must also succeed when nothing is pending, as in the live output case.
        EXPECT_TRUE(scene.transaction.retryRollback());
        EXPECT_FALSE(scene.transaction.pendingRollback());
        // Runs zero times where no stage should remain; an added stage left behind would fail the
        // inserted check.
        for (const fake::FakeNormGainStage& stage : scene.sourceStages()) {
            EXPECT_FALSE(stage.insertedByAdapter);
            EXPECT_EQ(stage.state.gainDb, -1.5);
        }
    }
}

// A project switch or a generation change after any host call of an apply: nothing reaches the
// other project, the undo block is closed, and back in the source project the project holds
// either the whole winner or, once the pending rollback is retried, the user's own state.
TEST(WinnerApplyTransaction, ContextChangeAfterEachHostCall) {
    struct Scenario {
        const char* name;
        bool withStage;
        std::optional<WinnerAuditionLevel> level;
    };
    const std::vector<Scenario> scenarios = {
        {"values only", true, std::nullopt},
        {"a stage set to the winner's gain", true, WinnerScene::exactLevel()},
        {"a stage added", false, WinnerScene::exactLevel()},
    };
    for (const Scenario& scenario : scenarios) {
        const auto arrange = [&](WinnerScene& s) {
            if (scenario.withStage) {
                s.addStage(-1.5);
            }
            // Building the scene may call the host too. Clearing the log here leaves only the
            // calls of the apply itself, from which the moves are made.
            s.host.calls.clear();
        };
        std::vector<std::string> calmCalls;
        {
            WinnerScene calm;
            arrange(calm);
            ASSERT_EQ(calm.apply(scenario.level).status, Status::winnerApplied) << scenario.name;
            calmCalls = calm.host.calls;
        }
        // Each move gets a fresh scene, since the earlier one may hold a changed project or a
        // pending rollback.
        for (const fake::GroundMove& move : fake::groundMoves(calmCalls)) {
            SCOPED_TRACE(std::string(scenario.name) + ": " + move.label);
            WinnerScene scene;
            arrange(scene);
            bool armed = true;
            fake::installGroundMove(scene.host, move, kOtherProject, armed);
            const WinnerApplyResult result = scene.apply(scenario.level);
            // Turned off once the apply returns, so that the switch back and the retry below are
            // not disturbed by the same move.
            armed = false;
            EXPECT_TRUE(scene.otherProjectUntouched());
            EXPECT_TRUE(scene.undoClosed());
            EXPECT_EQ(scene.host.operationDepth, 0);

            scene.host.switchToProject(kSourceProject);
            // A change that comes late enough may find the apply complete; then the whole winner
            // must be there and no rollback may wait, or a later retry would undo part of it.
            if (result.status == Status::winnerApplied) {
                EXPECT_FALSE(scene.transaction.pendingRollback());
                EXPECT_EQ(scene.sourceValues(), kWinnerValues);
                if (scenario.level) {
                    EXPECT_EQ(scene.stage().state.gainDb, kWinnerGain);
                }
                continue;
            }
            // The retry is expected to succeed wherever the apply stopped, including before its
            // first change, when there is nothing to restore.
            EXPECT_TRUE(scene.transaction.retryRollback());
            EXPECT_EQ(scene.sourceValues(), kUserValues);
            EXPECT_EQ(scene.sourceStages().size(), scenario.withStage ? 1u : 0u);
            if (scenario.withStage) {
                EXPECT_EQ(scene.stage().state.gainDb, -1.5);
            }
        }
    }
}

// A host operation that fails, one at a time: the project holds the whole winner, or the user's
// own state once a pending rollback is retried, and never anything in between.
TEST(WinnerApplyTransaction, EachFailingHostOperationLeavesNoMix) {
    const auto arrange = [](WinnerScene& s) { s.addStage(-1.5); };
    // A set, because a failing name applies to each call of that operation: repeated names in the
    // calm log would only repeat the same run.
    std::set<std::string> operations;
    {
        WinnerScene calm;
        arrange(calm);
        ASSERT_EQ(calm.apply(WinnerScene::exactLevel()).status, Status::winnerApplied);
        operations.insert(calm.host.calls.begin(), calm.host.calls.end());
    }
    for (const std::string& operation : operations) {
        SCOPED_TRACE(operation + " fails");
        WinnerScene scene;
        arrange(scene);
        scene.host.failing.insert(operation);
        const WinnerApplyResult result = scene.apply(WinnerScene::exactLevel());
        // Cleared before the retry, which may need the very operation that failed.
        scene.host.failing.clear();
        EXPECT_TRUE(scene.undoClosed());
        EXPECT_TRUE(scene.otherProjectUntouched());
        // Some failures need not cost the apply its success, so both outcomes are allowed, but
        // each with its complete state.
        if (result.status == Status::winnerApplied) {
            EXPECT_EQ(scene.sourceValues(), kWinnerValues);
            EXPECT_EQ(scene.stage().state.gainDb, kWinnerGain);
            continue;
        }
        // An apply that did not succeed has to tell the user why.
        EXPECT_NE(result.message, "");
        EXPECT_TRUE(scene.transaction.retryRollback());
        EXPECT_EQ(scene.sourceValues(), kUserValues);
        EXPECT_EQ(scene.stage().state.gainDb, -1.5);
    }
}

// Every value was written and confirmed before the switch: the apply is complete. Keeping the
// Norm Gain record pending would let the next retry take the gain back under the winner values.
TEST(WinnerApplyTransaction, ASwitchWhileTheLastRecordIsDroppedStillCompletesTheApply) {
    WinnerScene scene;
    scene.addStage(-1.5);
    // There is one record for each of the four values, so the fourth discard is the last and the
    // switch falls just after it.
    scene.host.afterNamedCall("discardWinnerValueRollback", 4,
                              [&] { scene.host.switchToProject(kOtherProject); });
    EXPECT_EQ(scene.apply(WinnerScene::exactLevel()).status, Status::winnerApplied);
    EXPECT_FALSE(scene.transaction.pendingRollback());
    EXPECT_EQ(scene.host.undoBlocks, std::vector<std::string>{kApplied});
    EXPECT_TRUE(scene.undoClosed());
    EXPECT_EQ(scene.sourceValues(), kWinnerValues);
    EXPECT_EQ(scene.stage().state.gainDb, kWinnerGain);
    EXPECT_TRUE(scene.otherProjectUntouched());
    scene.host.switchToProject(kSourceProject);
    // Nothing is pending, so this retry succeeds without touching the gain, which stays at 4.5
    // under the winner values.
    EXPECT_TRUE(scene.transaction.retryRollback());
    EXPECT_EQ(scene.stage().state.gainDb, kWinnerGain);
}

TEST(WinnerApplyTransaction, PreviewValuesAreKeptWithoutUndoStepOrStage) {
    WinnerScene scene;
    scene.addStage(-1.5);
    // A preview takes neither an audition level nor an output callback, and it opens no undo
    // block, although the values stay in the project.
    EXPECT_EQ(scene.transaction.applyPreviewValues(scene.values(kWinnerValues), scene.window),
              (WinnerValueApplyResult{true, true}));
    EXPECT_EQ(scene.sourceValues(), kWinnerValues);
    EXPECT_FALSE(scene.transaction.pendingRollback());
    EXPECT_TRUE(scene.host.undoBlocks.empty());
    EXPECT_EQ(scene.host.callCount("discoverNormGainStage"), 0u);

    WinnerScene failing;
    // The third write fails and the two before it are restored, which gives applied false with
    // rollbackComplete true, and nothing is left to retry.
    failing.host.afterNamedCall("applyWinnerValue", 2,
                                [&] { failing.host.failing.insert("applyWinnerValue"); });
    EXPECT_EQ(failing.transaction.applyPreviewValues(failing.values(kWinnerValues), failing.window),
              (WinnerValueApplyResult{false, true}));
    EXPECT_EQ(failing.sourceValues(), kUserValues);
    EXPECT_FALSE(failing.transaction.pendingRollback());
}

TEST(WinnerApplyTransaction, AuditionLevelAvailability) {
    WinnerScene scene;
    // With the flag set, a missing render is reason enough to report the level as unavailable; the
    // last query below passes false and gets no reason for the same missing render.
    EXPECT_EQ(scene.transaction.auditionLevelAvailability(std::nullopt, true).reason,
              "The winner's audition level is unverified.");
    const WinnerAuditionLevelAvailability none =
        scene.transaction.auditionLevelAvailability(1, true);
    // An empty reason means that the level can be applied. Having no stage is no obstacle, because
    // the apply appends one.
    EXPECT_EQ(none.reason, "");
    EXPECT_FALSE(none.stage) << "a stage would be added";

    scene.addStage(-1.5);
    const WinnerAuditionLevelAvailability one =
        scene.transaction.auditionLevelAvailability(std::nullopt, false);
    EXPECT_EQ(one.reason, "");
    ASSERT_TRUE(one.stage && one.stageState);
    EXPECT_TRUE(sameNormGainStageIdentity(*one.stage, masterNormGainStage()));
    EXPECT_EQ(one.stageState->gainDb, -1.5);
    // The query only reads: it leaves no write behind and closes the host operations it opens.
    EXPECT_TRUE(scene.host.writes.empty());
    EXPECT_EQ(scene.host.operationDepth, 0);
}

} // namespace
} // namespace tonvik
